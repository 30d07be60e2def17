// The target tree's steps on Windows: every name opened relative to its
// folder's handle with NtCreateFile, the one file API that names a file
// relative to an open folder. FILE_OPEN_REPARSE_POINT opens a link as itself,
// to be judged by its owner; a trusted one is followed by opening the same
// name again from the same folder while the link is held open. Every call to
// the file system goes through win32::file_calls().
#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/paths.h"
#include "platform/target_tree.h"
#include "platform/win32_file_calls.h"

namespace platform::detail {

const int kInvalidNameCode = ERROR_INVALID_NAME;

namespace {

using win32::file_calls;
namespace nt = win32::nt;

// The statuses the steps tell apart (ntstatus.h).
constexpr NTSTATUS kOplockBreakInProgress = static_cast<NTSTATUS>(0x00000108);
constexpr NTSTATUS kNotImplemented = static_cast<NTSTATUS>(0xC0000002);
constexpr NTSTATUS kInvalidInfoClass = static_cast<NTSTATUS>(0xC0000003);
constexpr NTSTATUS kInvalidParameter = static_cast<NTSTATUS>(0xC000000D);
constexpr NTSTATUS kNoSuchFile = static_cast<NTSTATUS>(0xC000000F);
constexpr NTSTATUS kAccessDenied = static_cast<NTSTATUS>(0xC0000022);
constexpr NTSTATUS kNameInvalid = static_cast<NTSTATUS>(0xC0000033);
constexpr NTSTATUS kNameNotFound = static_cast<NTSTATUS>(0xC0000034);
constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035);
constexpr NTSTATUS kSharingViolation = static_cast<NTSTATUS>(0xC0000043);
constexpr NTSTATUS kDeletePending = static_cast<NTSTATUS>(0xC0000056);
constexpr NTSTATUS kFileIsAFolder = static_cast<NTSTATUS>(0xC00000BA);
constexpr NTSTATUS kNotSupported = static_cast<NTSTATUS>(0xC00000BB);
constexpr NTSTATUS kNotAFolder = static_cast<NTSTATUS>(0xC0000103);
constexpr NTSTATUS kUntrustedMountPoint = static_cast<NTSTATUS>(0xC00004BC);

// How long the walk waits for what another program holds: the
// acknowledgement of an oplock's break, and the last handle of a file deleted
// while a virus scanner or the indexer still had it open.
constexpr DWORD kOplockBreakWaitMs = 5000;
constexpr ULONGLONG kDeletePendingWaitMs = 2000;
constexpr DWORD kDeletePendingPollMs = 20;
// Creations that another installation may win between the look and the
// creation, and leftovers taken away, before the walk gives up.
constexpr int kCreateAttempts = 3;
constexpr int kTemporaryAttempts = 4;

constexpr ULONG kAsItself = FILE_OPEN_REPARSE_POINT;
constexpr ULONG kSync = FILE_SYNCHRONOUS_IO_NONALERT;
// An open that meets another program's oplock completes at once, the break
// going on (NtCreateFile, FILE_COMPLETE_IF_OPLOCKED).
constexpr ULONG kCompleteIfOplocked = 0x00000100;

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Without FILE_SHARE_DELETE: held so, a folder or file cannot be renamed or
// deleted, provided the handle has data access, which alone counts in the
// sharing checks.
constexpr ULONG kShareNoDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The rights a folder is opened with. FILE_TRAVERSE is data access, so the
// hold keeps the folder where it is. A standard user who may only pass
// through the folder may still get FILE_READ_ATTRIBUTES, from the list right
// on the folder before it ("File Security and Access Rights"), without
// SYNCHRONIZE, hence not for synchronous I/O; or SYNCHRONIZE alone. Neither
// holds the folder.
struct FolderRights {
  ACCESS_MASK access;
  ULONG sync;
};
constexpr FolderRights kTraverse{FILE_TRAVERSE | FILE_READ_ATTRIBUTES, kSync};
constexpr FolderRights kAttributesOnly{FILE_READ_ATTRIBUTES, 0};
constexpr FolderRights kSynchronizeOnly{0, kSync};

HANDLE native(const FileHandle& handle) { return reinterpret_cast<HANDLE>(handle.get()); }
FileHandle owned(HANDLE handle) { return FileHandle(reinterpret_cast<std::intptr_t>(handle)); }

FileError status_error(NTSTATUS status) {
  return FileError::system(static_cast<int>(RtlNtStatusToDosError(status)));
}

struct Open {
  NTSTATUS status = kNameInvalid;
  FileHandle handle;
  bool ok() const { return status >= 0; }
};

// Opens `name` in the folder `dir`, or the full NT path `name` when `dir` is
// none. Names are compared without case, as CreateFileW compares them.
Open create_at(HANDLE dir, const std::wstring& name, ACCESS_MASK access, ULONG share,
               ULONG disposition, ULONG options, ULONG attributes = 0) {
  Open opened;
  // A UNICODE_STRING counts its bytes in a USHORT.
  if (name.size() > 0x7FFF) return opened;
  UNICODE_STRING object_name;
  object_name.Buffer = const_cast<PWSTR>(name.c_str());
  object_name.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  object_name.MaximumLength = object_name.Length;
  OBJECT_ATTRIBUTES object;
  InitializeObjectAttributes(&object, &object_name, OBJ_CASE_INSENSITIVE, dir, nullptr);
  IO_STATUS_BLOCK io{};
  // Synchronous I/O on a handle needs SYNCHRONIZE (NtCreateFile).
  if (options & kSync) access |= SYNCHRONIZE;
  HANDLE h = nullptr;
  opened.status = file_calls().create(&h, access, &object, &io, nullptr, attributes, share,
                                      disposition, options | kCompleteIfOplocked, nullptr, 0);
  if (opened.ok()) opened.handle = owned(h);
  return opened;
}

// After an open of `name` in `dir` (with `options`) that met another
// program's oplock, waits for its holder to acknowledge the break, at most
// kOplockBreakWaitMs: until then a write on the handle would wait for as
// long as the holder likes (FSCTL_OPLOCK_BREAK_NOTIFY). The wait goes through
// a second handle that asks only for attributes, which breaks no oplock
// ("Checking the Oplock State of an IRP_MJ_CREATE Operation"), and is
// asynchronous so that it can be given up. False when no acknowledgement
// came.
bool oplock_released(HANDLE dir, const std::wstring& name, ULONG options) {
  const Open watch = create_at(dir, name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
                               options & ~static_cast<ULONG>(kSync));
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!watch.ok() || event == nullptr) return false;
  const FileHandle held_event = owned(event);
  OVERLAPPED overlapped{};
  overlapped.hEvent = event;
  DWORD bytes = 0;
  const HANDLE file = native(watch.handle);
  // Done at once, or refused: there is no break to wait for any more.
  if (file_calls().control(file, FSCTL_OPLOCK_BREAK_NOTIFY, nullptr, 0, nullptr, 0, &bytes,
                           &overlapped) ||
      GetLastError() != ERROR_IO_PENDING) {
    return true;
  }
  if (WaitForSingleObject(event, kOplockBreakWaitMs) == WAIT_OBJECT_0) return true;
  file_calls().cancel(file, &overlapped);
  // The request must be over before `overlapped` goes.
  GetOverlappedResult(file, &overlapped, &bytes, TRUE);
  return false;
}

// create_at, then the wait for an oplock's break, after which a file whose
// holder never acknowledged counts as in use.
Open open_at(HANDLE dir, const std::wstring& name, ACCESS_MASK access, ULONG share,
             ULONG disposition, ULONG options, ULONG attributes = 0) {
  Open opened = create_at(dir, name, access, share, disposition, options, attributes);
  if (opened.status == kOplockBreakInProgress && !oplock_released(dir, name, options)) {
    opened.handle.reset();
    opened.status = kSharingViolation;
  }
  return opened;
}

// open_at, waiting a moment while the name belongs to a file that is being
// deleted: a virus scanner or the indexer holds it, and the name stays until
// they let go.
Open open_waiting(HANDLE dir, const std::wstring& name, ACCESS_MASK access, ULONG share,
                  ULONG disposition, ULONG options, ULONG attributes = 0) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    Open opened = open_at(dir, name, access, share, disposition, options, attributes);
    if (opened.status != kDeletePending || GetTickCount64() - start >= kDeletePendingWaitMs) {
      return opened;
    }
    Sleep(kDeletePendingPollMs);
  }
}

// What a handle opened as itself holds, as far as its name is concerned.
enum class Reparse {
  kNone,
  // A reparse point whose tag is a name surrogate: a junction, a symbolic
  // link, a mount point, which sends its name elsewhere. Wine gives a tag of
  // 0 for a Unix symbolic link: that counts too.
  kLink,
  // Any other reparse point (a cloud file's placeholder, a deduplicated
  // file): it stands for itself, and the service that owns it acts when it
  // is opened normally.
  kOther,
};

struct Judged {
  NTSTATUS status;
  Reparse reparse = Reparse::kNone;
};

// The tag is asked for only of a reparse point: FAT32 and exFAT answer no
// tag query at all (ERROR_INVALID_PARAMETER), while every file system gives
// the basic attributes.
Judged judge(HANDLE handle) {
  IO_STATUS_BLOCK io{};
  nt::Basic basic{};
  Judged judged{file_calls().query(handle, &io, &basic, sizeof basic, nt::kBasic)};
  if (judged.status < 0 || !(basic.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return judged;
  nt::AttributeTag tag{};
  judged.status = file_calls().query(handle, &io, &tag, sizeof tag, nt::kAttributeTag);
  if (judged.status >= 0) {
    judged.reparse =
        tag.tag == 0 || IsReparseTagNameSurrogate(tag.tag) ? Reparse::kLink : Reparse::kOther;
  }
  return judged;
}

// Whether two handles are of one file: the volume's serial number and the
// file's index, which need no access right at all (ZwQueryInformationFile,
// ZwQueryVolumeInformationFile), for a folder opened with SYNCHRONIZE alone.
bool same_file(HANDLE a, HANDLE b) {
  IO_STATUS_BLOCK io{};
  nt::Internal index_a{}, index_b{};
  nt::Volume volume_a{}, volume_b{};
  return file_calls().query(a, &io, &index_a, sizeof index_a, nt::kInternal) >= 0 &&
         file_calls().query(b, &io, &index_b, sizeof index_b, nt::kInternal) >= 0 &&
         file_calls().query_volume(a, &io, &volume_a, sizeof volume_a, nt::kVolume) >= 0 &&
         file_calls().query_volume(b, &io, &volume_b, sizeof volume_b, nt::kVolume) >= 0 &&
         index_a.index.QuadPart == index_b.index.QuadPart && volume_a.serial == volume_b.serial;
}

// The account this process runs as, once.
PSID this_user() {
  static const std::vector<BYTE> user = [] {
    std::vector<BYTE> bytes;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return bytes;
    const FileHandle held = owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    bytes.resize(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, bytes.data(), size, &size)) {
      bytes.clear();
    }
    return bytes;
  }();
  return user.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
}

// NT SERVICE\TrustedInstaller, which owns the system's own files: the
// service's SID, from the relative identifiers the SDK's winnt.h gives it.
PSID trusted_installer() {
  static const PSID sid = [] {
    SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
    PSID made = nullptr;
    if (!AllocateAndInitializeSid(&nt_authority, 6, SECURITY_SERVICE_ID_BASE_RID,
                                  SECURITY_TRUSTED_INSTALLER_RID1, SECURITY_TRUSTED_INSTALLER_RID2,
                                  SECURITY_TRUSTED_INSTALLER_RID3, SECURITY_TRUSTED_INSTALLER_RID4,
                                  SECURITY_TRUSTED_INSTALLER_RID5, 0, 0, &made)) {
      return PSID{nullptr};
    }
    return made;  // kept for the process's life
  }();
  return sid;
}

// Whether the link named `name` in `dir` was made by this user, the
// Administrators group, SYSTEM or TrustedInstaller: the owners whose links
// are followed. A link whose owner cannot be read is not followed. The
// caller holds the link open, so that the name does not change meanwhile.
bool trusted_owner(HANDLE dir, const std::wstring& name) {
  const Open link = create_at(dir, name, READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
                              kAsItself | kSync);
  if (!link.ok()) return false;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (file_calls().security(native(link.handle), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const PSID user = this_user();
  const PSID installer = trusted_installer();
  const bool trusted = owner != nullptr && ((user != nullptr && EqualSid(owner, user)) ||
                                            IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
                                            IsWellKnownSid(owner, WinLocalSystemSid) ||
                                            (installer != nullptr && EqualSid(owner, installer)));
  LocalFree(descriptor);
  return trusted;
}

// Whether what stands at `name` in `dir`, opened as itself, is a link that
// nobody trusted made: only to word a refusal already decided, for a name
// that could not be opened as the folder or the file it should be.
bool untrusted_link_at(HANDLE dir, const std::wstring& name) {
  const Open there =
      create_at(dir, name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, kAsItself | kSync);
  return there.ok() && judge(native(there.handle)).reparse == Reparse::kLink &&
         !trusted_owner(dir, name);
}

// The system's refusal of an open, as the walk words it: a link that the
// redirection-trust policy keeps this process from following is named.
FileError refusal(NTSTATUS status, const std::string& shown) {
  if (status == kUntrustedMountPoint) return FileError::refused_link(shown);
  return status_error(status);
}

// The names of the full path `path` after its first `from` characters,
// narrowed: the components between its separators.
std::vector<std::string> names_after(const std::wstring& path, std::size_t from) {
  std::vector<std::string> names;
  std::size_t start = from;
  for (std::size_t i = from; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == L'\\') {
      if (i > start) names.push_back(win32::narrow(path.substr(start, i - start)));
      start = i + 1;
    }
  }
  return names;
}

// The NT form of a full Win32 path ("Naming Files, Paths, and Namespaces"):
// "\??\C:\...", "\??\UNC\server\share\...", and the "\\?\" and "\\.\"
// forms with their prefix as "\??\".
std::wstring nt_path(const std::wstring& full) {
  if (full.size() >= 4 && full[0] == L'\\' && full[1] == L'\\' &&
      (full[2] == L'?' || full[2] == L'.') && full[3] == L'\\') {
    return L"\\??\\" + full.substr(4);
  }
  if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\') {
    return L"\\??\\UNC\\" + full.substr(2);
  }
  return L"\\??\\" + full;
}

// The attributes that replacing a file that has `existing` asks for: its
// hidden and system ones again, without which the replacement is refused
// with access denied (CreateFileW) and with which they stay; otherwise none
// in particular.
DWORD replacement_attributes(DWORD existing) {
  const DWORD kept = existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  return kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
}

bool unsupported(NTSTATUS status) {
  return status == kInvalidParameter || status == kNotSupported || status == kInvalidInfoClass ||
         status == kNotImplemented;
}

// Marks the file open as `handle` to be deleted when that handle closes.
// With POSIX semantics its name goes then even while a virus scanner or the
// indexer still has the file open; otherwise the name would stay, "delete
// pending", refusing every creation until they let go. File systems without
// them (FAT32, exFAT, Windows 10 before 1709) get the classic deletion.
MaybeFileError delete_on_close(HANDLE handle) {
  IO_STATUS_BLOCK io{};
  nt::DispositionEx posix{FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS};
  NTSTATUS status = file_calls().set(handle, &io, &posix, sizeof posix, nt::kDispositionEx);
  if (unsupported(status)) {
    nt::Disposition classic{TRUE};
    status = file_calls().set(handle, &io, &classic, sizeof classic, nt::kDisposition);
  }
  if (status < 0) return status_error(status);
  return std::nullopt;
}

// The folder `name` in `dir`, opened (as itself with kAsItself) with the
// most `rights` this user gets; `*unopenable` when it exists but could not be
// opened at all.
Open open_folder_as_itself(HANDLE dir, const std::wstring& name, bool create, LinkRule rule,
                           ULONG as_itself, FolderRights* rights, bool* unopenable) {
  *rights = kTraverse;
  *unopenable = false;
  Open opened =
      open_at(dir, name, kTraverse.access, kShareNoDelete, create ? FILE_OPEN_IF : FILE_OPEN,
              FILE_DIRECTORY_FILE | as_itself | kSync, FILE_ATTRIBUTE_NORMAL);
  // An elevated installation can open every folder on the way: it is given
  // no less.
  if (opened.status != kAccessDenied || rule != LinkRule::kStandardUser) return opened;
  for (const FolderRights less : {kAttributesOnly, kSynchronizeOnly}) {
    Open again = open_at(dir, name, less.access, kShareNoDelete, FILE_OPEN,
                         FILE_DIRECTORY_FILE | as_itself | less.sync);
    if (again.ok()) {
      *rights = less;
      return again;
    }
    // Missing, so that it could not be made; or refused otherwise than for
    // its rights: the first answer stands.
    if (again.status != kAccessDenied) return opened;
  }
  *unopenable = true;
  return opened;
}

// The folder opened as itself, `opened` with `rights`: itself, or what the
// trusted link or other reparse point there leads to, opened as the same
// name from the same folder while the first handle holds it.
OpenedFolder folder_reached(HANDLE dir, const std::wstring& name, FolderRights rights, Open opened,
                            const std::string& shown) {
  const auto open_through = [&] {
    return open_at(dir, name, rights.access, kShareNoDelete, FILE_OPEN,
                   FILE_DIRECTORY_FILE | rights.sync);
  };
  Open through;
  Reparse reparse;
  if (rights.access == kSynchronizeOnly.access) {
    // No attributes to read: a link is told by leading to another folder.
    through = open_through();
    if (!through.ok()) return {FileHandle(), false, refusal(through.status, shown)};
    reparse =
        same_file(native(opened.handle), native(through.handle)) ? Reparse::kNone : Reparse::kLink;
  } else {
    const Judged judged = judge(native(opened.handle));
    if (judged.status < 0) return {FileHandle(), false, status_error(judged.status)};
    reparse = judged.reparse;
  }
  if (reparse == Reparse::kLink && !trusted_owner(dir, name)) {
    return {FileHandle(), false, FileError::untrusted_link(shown)};
  }
  if (reparse == Reparse::kNone) return {std::move(opened.handle), false, std::nullopt};
  if (!through.ok()) through = open_through();
  if (!through.ok()) return {FileHandle(), false, refusal(through.status, shown)};
  return {std::move(through.handle), false, std::nullopt};
}

// What a file is looked at with, and opened as.
constexpr ACCESS_MASK kLook = FILE_WRITE_DATA | FILE_READ_ATTRIBUTES;
constexpr ULONG kFile = FILE_NON_DIRECTORY_FILE | kSync;

// What stands at `name` in `dir`, opened as itself into `*look` and held
// without FILE_SHARE_DELETE: it cannot be renamed, deleted or replaced until
// it has been written, so the opens that follow reach this very file. Where
// nothing stands, the file is created instead, into `*created`.
MaybeFileError look_or_create(HANDLE dir, const std::wstring& name, const std::string& shown,
                              Open* look, FileHandle* created) {
  for (int attempt = 1;; ++attempt) {
    *look = open_waiting(dir, name, kLook, kShareNoDelete, FILE_OPEN, kFile | kAsItself);
    if (look->status != kNameNotFound && look->status != kNoSuchFile) break;
    // Only created: replacing contents that are not there would still
    // truncate the new, empty file, and after a truncation some file
    // systems write the whole file out when it is closed (ext4 under Wine:
    // about 50 ms for a file of 70 MB).
    Open made = open_waiting(dir, name, GENERIC_WRITE, kShareAll, FILE_CREATE, kFile | kAsItself,
                             FILE_ATTRIBUTE_NORMAL);
    if (made.ok()) {
      *created = std::move(made.handle);
      return std::nullopt;
    }
    // Made by another installation between the look and the creation: judged
    // in turn, as if it had been there.
    if (made.status != kNameCollision || attempt == kCreateAttempts) {
      return refusal(made.status, shown);
    }
  }
  // A folder, or a link to one, where the file goes.
  if (look->status == kFileIsAFolder && untrusted_link_at(dir, name)) {
    return FileError::untrusted_link(shown);
  }
  if (!look->ok()) return refusal(look->status, shown);
  return std::nullopt;
}

// Replaces the file `name` in `dir`, open as `file` (as itself or through
// what stands there, as `as_itself` says), as CREATE_ALWAYS replaces a file:
// contents and named streams, its hidden and system attributes asked for
// again so that they stay.
MaybeFileError replace(HANDLE dir, const std::wstring& name, const Open& file, ULONG as_itself,
                       LinkRule rule, const std::string& shown, FileHandle* replaced) {
  IO_STATUS_BLOCK io{};
  nt::Basic basic{};
  nt::Standard standard{};
  NTSTATUS status = file_calls().query(native(file.handle), &io, &basic, sizeof basic, nt::kBasic);
  if (status >= 0) {
    status =
        file_calls().query(native(file.handle), &io, &standard, sizeof standard, nt::kStandard);
  }
  if (status < 0) return status_error(status);
  if (rule == LinkRule::kElevated && standard.links > 1) return FileError::other_names();
  Open opened = open_waiting(dir, name, GENERIC_WRITE, kShareAll, FILE_OVERWRITE, kFile | as_itself,
                             replacement_attributes(basic.attributes));
  if (!opened.ok()) return refusal(opened.status, shown);
  *replaced = std::move(opened.handle);
  return std::nullopt;
}

}  // namespace

MaybeFileError walk_of(const std::string& folder, std::string* start,
                       std::vector<std::string>* names) {
  // The path as every path API resolves it: the current folder and drive
  // applied, "." and ".." taken away, what ends the last name dropped. A
  // U+0000 would end it early.
  if (folder.find('\0') != std::string::npos) return FileError::system(ERROR_INVALID_NAME);
  const auto given = win32::widen(folder.empty() ? "." : folder);
  if (!given) return FileError::system(ERROR_INVALID_NAME);
  const auto full = win32::full_path(*given);
  if (!full) return FileError::system(ERROR_INVALID_NAME);
  const std::string whole = win32::narrow(*full);
  const std::size_t root = windows_volume_root_length(whole);
  if (root == 0) return FileError::system(ERROR_INVALID_NAME);
  *start = whole.substr(0, root);
  if (start->back() != '\\') *start += '\\';
  const auto rest = win32::widen(std::string_view(whole).substr(root));
  if (!rest) return FileError::system(ERROR_INVALID_NAME);
  *names = names_after(*rest, 0);
  return std::nullopt;
}

MaybeFileError names_below(const std::string& folder, const std::string& relative,
                           std::vector<std::string>* names) {
  // The joined path is resolved as every path API resolves it (what ends a
  // name, "." and the like), then cut into the names below the folder.
  if (relative.find('\0') != std::string::npos) return FileError::system(ERROR_INVALID_NAME);
  const auto base_given = win32::widen(folder.empty() ? "." : folder);
  const auto whole_given = win32::widen(path_join(folder, relative));
  if (!base_given || !whole_given) return FileError::system(ERROR_INVALID_NAME);
  const auto base = win32::full_path(*base_given);
  const auto whole = win32::full_path(*whole_given);
  if (!base || !whole) return FileError::system(ERROR_INVALID_NAME);
  std::wstring prefix = *base;
  if (prefix.empty() || prefix.back() != L'\\') prefix += L'\\';
  // A name that the system reads as a device, or one that leads above the
  // folder, is no name below it.
  if (whole->size() <= prefix.size() || whole->compare(0, prefix.size(), prefix) != 0) {
    return FileError::system(ERROR_INVALID_NAME);
  }
  *names = names_after(*whole, prefix.size());
  return std::nullopt;
}

OpenedFolder open_folder(const FileHandle* parent, const std::string& name, bool create,
                         LinkRule rule, bool may_pass, const std::string& shown) {
  auto wide = win32::widen(name);
  if (!wide) return {FileHandle(), false, FileError::system(ERROR_INVALID_NAME)};
  // The root of a volume is opened as the system resolves the drive letter
  // or the share, as every program does: it is no link. (Under Wine a drive
  // is a Unix symbolic link, which would show as one.)
  const bool root = parent == nullptr && windows_volume_root_length(name) == name.size();
  if (parent == nullptr) *wide = nt_path(*wide);
  const HANDLE dir = parent != nullptr ? native(*parent) : nullptr;
  FolderRights rights;
  bool unopenable;
  Open opened =
      open_folder_as_itself(dir, *wide, create, rule, root ? 0 : kAsItself, &rights, &unopenable);
  if (opened.ok() && root) return {std::move(opened.handle), false, std::nullopt};
  if (opened.ok()) return folder_reached(dir, *wide, rights, std::move(opened), shown);
  // A folder this user may not open at all: the system passes through it to
  // the next name, and so does the walk.
  if (unopenable && may_pass) return {FileHandle(), true, std::nullopt};
  // A file, or a link to a file, where the folder goes.
  if (opened.status == kNotAFolder && untrusted_link_at(dir, *wide)) {
    return {FileHandle(), false, FileError::untrusted_link(shown)};
  }
  return {FileHandle(), false, refusal(opened.status, shown)};
}

MaybeFileError open_file(const FileHandle& parent, const std::string& name, LinkRule rule,
                         const std::string& shown, FileHandle* file) {
  const auto wide = win32::widen(name);
  if (!wide) return FileError::system(ERROR_INVALID_NAME);
  const HANDLE dir = native(parent);
  Open look;
  if (auto error = look_or_create(dir, *wide, shown, &look, file)) return error;
  if (file->valid()) return std::nullopt;
  const Judged judged = judge(native(look.handle));
  if (judged.status < 0) return status_error(judged.status);
  if (judged.reparse == Reparse::kLink && !trusted_owner(dir, *wide)) {
    return FileError::untrusted_link(shown);
  }
  if (judged.reparse == Reparse::kNone)
    return replace(dir, *wide, look, kAsItself, rule, shown, file);
  // Through a trusted link or another reparse point, the same name opened
  // normally, the link held meanwhile.
  const Open through = open_waiting(dir, *wide, kLook, kShareNoDelete, FILE_OPEN, kFile);
  if (!through.ok()) return refusal(through.status, shown);
  return replace(dir, *wide, through, 0, rule, shown, file);
}

bool something_at(const FileHandle& parent, const std::string& name) {
  const auto wide = win32::widen(name);
  if (!wide) return false;
  const Open there = create_at(native(parent), *wide, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
                               kAsItself | kSync);
  // A file that this user may not open, or that is on its way out, still
  // stands there.
  return there.ok() || there.status == kAccessDenied || there.status == kSharingViolation ||
         there.status == kDeletePending;
}

Temporary create_temporary(const FileHandle& parent, const std::string& name) {
  Temporary made;
  const auto wide = win32::widen(name);
  if (!wide) {
    made.error = FileError::system(ERROR_INVALID_NAME);
    return made;
  }
  const HANDLE dir = native(parent);
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    // Shared for reading only: while it is written, no other installation
    // can open it to write or to delete it. DELETE lets it be renamed and
    // removed through this very handle.
    Open created = open_waiting(dir, *wide, GENERIC_WRITE | DELETE, FILE_SHARE_READ, FILE_CREATE,
                                FILE_NON_DIRECTORY_FILE | kAsItself | kSync, FILE_ATTRIBUTE_NORMAL);
    if (created.ok()) {
      made.handle = std::move(created.handle);
      return made;
    }
    if (created.status != kNameCollision) {
      made.error = status_error(created.status);
      return made;
    }
    // Something has that name: a leftover of a run that ended in the middle
    // of the file, taken away as itself (a link goes, not what it leads to),
    // or another installation's, which holds it against deletion.
    const Open old = open_at(dir, *wide, DELETE | FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
                             FILE_NON_DIRECTORY_FILE | kAsItself | kSync);
    if (old.status == kSharingViolation) {
      made.busy = true;
      return made;
    }
    // Gone meanwhile, given its name by the installation that wrote it, or
    // going: the next creation waits for the name.
    if (old.status == kNameNotFound || old.status == kNoSuchFile || old.status == kDeletePending) {
      continue;
    }
    if (!old.ok()) {
      made.error = status_error(old.status);
      return made;
    }
    if (auto error = delete_on_close(native(old.handle))) {
      made.error = error;
      return made;
    }
  }
  made.error = FileError::system(ERROR_FILE_EXISTS);
  return made;
}

Naming give_name(const FileHandle& parent, const FileHandle& file, const std::string&,
                 const std::string& name) {
  Naming naming;
  const auto wide = win32::widen(name);
  if (!wide) {
    naming.error = FileError::system(ERROR_INVALID_NAME);
    return naming;
  }
  // The new name is relative to the folder's handle (FILE_RENAME_INFORMATION's
  // RootDirectory): the rename, too, takes no path.
  std::vector<BYTE> buffer(offsetof(nt::Rename, name) + wide->size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<nt::Rename*>(buffer.data());
  rename->replace_if_exists = FALSE;
  rename->root_directory = native(parent);
  rename->name_length = static_cast<ULONG>(wide->size() * sizeof(wchar_t));
  std::copy(wide->begin(), wide->end(), rename->name);
  IO_STATUS_BLOCK io{};
  const NTSTATUS status =
      file_calls().set(native(file), &io, rename, static_cast<ULONG>(buffer.size()), nt::kRename);
  if (status == kNameCollision) {
    naming.taken = true;
  } else if (status < 0) {
    naming.error = status_error(status);
  }
  return naming;
}

bool remove_temporary(const FileHandle&, FileHandle& file, const std::string&) {
  // Marked through the handle, the file goes when the handle closes,
  // whatever its name has become.
  const bool removed = !delete_on_close(native(file)).has_value();
  file.reset();
  return removed;
}

MaybeFileError write_all(const FileHandle& file, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(native(file), p, chunk, &written, nullptr)) {
      return FileError::system(static_cast<int>(GetLastError()));
    }
    if (written == 0) {
      return FileError{FileError::Kind::kSystem, "failed to write whole buffer", {}};
    }
    p += written;
    size -= written;
  }
  return std::nullopt;
}

}  // namespace platform::detail
