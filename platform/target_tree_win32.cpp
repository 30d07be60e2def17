// The target tree's steps on Windows: every name opened relative to its
// folder's handle with NtCreateFile, the one file API that names a file
// relative to an open folder; FILE_OPEN_REPARSE_POINT opens a link as itself,
// which is then judged by its owner, and a trusted one followed by opening
// the same name again from the same folder while the link is held open.
#include <winternl.h>

#include <aclapi.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/paths.h"
#include "platform/target_tree.h"
#include "platform/win32_util.h"

namespace platform::detail {

using win32::ScopedHandle;

const int kInvalidNameCode = ERROR_INVALID_NAME;

namespace {

// The results of NtCreateFile that the steps tell apart.
constexpr NTSTATUS kNoSuchFile = static_cast<NTSTATUS>(0xC000000F);
constexpr NTSTATUS kNameInvalid = static_cast<NTSTATUS>(0xC0000033);
constexpr NTSTATUS kNameNotFound = static_cast<NTSTATUS>(0xC0000034);
constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035);
constexpr NTSTATUS kPathNotFound = static_cast<NTSTATUS>(0xC000003A);
constexpr NTSTATUS kSharingViolation = static_cast<NTSTATUS>(0xC0000043);
constexpr NTSTATUS kDeletePending = static_cast<NTSTATUS>(0xC0000056);
constexpr NTSTATUS kFileIsAFolder = static_cast<NTSTATUS>(0xC00000BA);
constexpr NTSTATUS kNotAFolder = static_cast<NTSTATUS>(0xC0000103);
constexpr NTSTATUS kAccessDenied = static_cast<NTSTATUS>(0xC0000022);

// An open that another process holds an oplock on completes at once, the
// break going on meanwhile (NtCreateFile's FILE_COMPLETE_IF_OPLOCKED): a
// file planted under a product's name cannot hold the installation until its
// holder acknowledges the break.
constexpr ULONG kCompleteIfOplocked = 0x00000100;

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Folders are held without FILE_SHARE_DELETE: nobody can rename or delete
// them while the installation works in them. FILE_TRAVERSE is data access
// (as FILE_EXECUTE), so the hold counts in the sharing checks.
constexpr ACCESS_MASK kFolderAccess = FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ULONG kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

FileError status_error(NTSTATUS status) {
  return FileError::system(static_cast<int>(RtlNtStatusToDosError(status)));
}

FileError last_error() { return FileError::system(static_cast<int>(GetLastError())); }

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

// Opens `name` in the folder `parent`. With `as_itself`, a link is opened
// itself (FILE_OPEN_REPARSE_POINT), never what it leads to. Names are
// compared without case, as CreateFileW compares them.
NTSTATUS open_relative(HANDLE parent, const std::wstring& name, ACCESS_MASK access,
                       ULONG attributes, ULONG share, ULONG disposition, ULONG options,
                       bool as_itself, HANDLE* handle) {
  if (name.size() > 0x7FFF) return kNameInvalid;
  UNICODE_STRING object_name;
  object_name.Buffer = const_cast<PWSTR>(name.c_str());
  object_name.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  object_name.MaximumLength = object_name.Length;
  OBJECT_ATTRIBUTES object;
  InitializeObjectAttributes(&object, &object_name, OBJ_CASE_INSENSITIVE, parent, nullptr);
  IO_STATUS_BLOCK io{};
  options |= FILE_SYNCHRONOUS_IO_NONALERT | kCompleteIfOplocked;
  if (as_itself) options |= FILE_OPEN_REPARSE_POINT;
  return NtCreateFile(handle, access | SYNCHRONIZE, &object, &io, nullptr, attributes, share,
                      disposition, options, nullptr, 0);
}

// What a handle opened as itself holds, as far as its name is concerned.
enum class Reparse {
  kNone,
  // A reparse point whose tag is a name surrogate: a junction, a symbolic
  // link, a mount point; it sends its name elsewhere. Wine gives a tag of 0
  // for a Unix symbolic link: that counts too.
  kLink,
  // Any other reparse point (a cloud file's placeholder, a deduplicated
  // file): it stands for itself, and the service that owns it acts when it
  // is opened normally.
  kOther,
};

bool reparse_of(HANDLE handle, Reparse* reparse) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) return false;
  if (!(info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    *reparse = Reparse::kNone;
  } else if (info.ReparseTag == 0 || IsReparseTagNameSurrogate(info.ReparseTag)) {
    *reparse = Reparse::kLink;
  } else {
    *reparse = Reparse::kOther;
  }
  return true;
}

// The account this process runs as, once.
PSID this_user() {
  static const std::vector<BYTE> user = [] {
    std::vector<BYTE> bytes;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return bytes;
    const ScopedHandle held(token);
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
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID made = nullptr;
    if (!AllocateAndInitializeSid(&nt, 6, SECURITY_SERVICE_ID_BASE_RID,
                                  SECURITY_TRUSTED_INSTALLER_RID1, SECURITY_TRUSTED_INSTALLER_RID2,
                                  SECURITY_TRUSTED_INSTALLER_RID3, SECURITY_TRUSTED_INSTALLER_RID4,
                                  SECURITY_TRUSTED_INSTALLER_RID5, 0, 0, &made)) {
      return PSID{nullptr};
    }
    return made;  // kept for the process's life
  }();
  return sid;
}

// Whether the owner of the link named `name` in `parent` (open as `link`) is
// this user, the Administrators group, SYSTEM or TrustedInstaller: the owners
// whose links are followed. A second handle asks for the right to read the
// owner; the first, held meanwhile, keeps the name from changing.
bool trusted_owner(HANDLE parent, const std::wstring& name) {
  HANDLE h = nullptr;
  if (open_relative(parent, name, READ_CONTROL | FILE_READ_ATTRIBUTES, 0, kShareAll, FILE_OPEN, 0,
                    true, &h) < 0) {
    return false;
  }
  const ScopedHandle held(h);
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS) {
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
// nobody trusted made: only to word a refusal already decided, for the name
// that could not be opened as the folder or the file it should be.
bool untrusted_link_at(HANDLE dir, const std::wstring& name) {
  HANDLE there = nullptr;
  if (open_relative(dir, name, FILE_READ_ATTRIBUTES, 0, kShareAll, FILE_OPEN, 0, true, &there) <
      0) {
    return false;
  }
  const ScopedHandle held(there);
  Reparse reparse;
  return reparse_of(there, &reparse) && reparse == Reparse::kLink && !trusted_owner(dir, name);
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

// The attributes that replacing a file that has `existing` asks for: its
// hidden and system ones again (over such a file, replacing contents without
// them is refused with access denied; with them they stay), otherwise none in
// particular.
DWORD replacement_attributes(DWORD existing) {
  const DWORD kept = existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  return kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
}

// Opens for writing, as CREATE_ALWAYS would, the file `name` in `dir`: as
// itself, or (`follow`) through a trusted link that stands there.
MaybeFileError replace_in(HANDLE dir, const std::wstring& name, bool follow, LinkRule rule,
                          const std::string& shown, FileHandle* out) {
  // What stands there is opened first and judged. Held without
  // FILE_SHARE_DELETE, it cannot be renamed, deleted or replaced until its
  // contents are: the second open reaches this very file. (A handle with no
  // data access would not count in the sharing checks.) A file that another
  // installation creates between the look and the creation is judged in
  // turn, as if it had been there.
  HANDLE judged = nullptr;
  NTSTATUS status;
  for (int attempt = 1;; ++attempt) {
    status = open_relative(dir, name, FILE_WRITE_DATA | FILE_READ_ATTRIBUTES, 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN, FILE_NON_DIRECTORY_FILE,
                           !follow, &judged);
    if (status != kNameNotFound && status != kNoSuchFile) break;
    // Where nothing is, the file is only created: replacing contents that
    // are not there would still truncate the new, empty file, and after a
    // truncation some file systems write the whole file out when it is
    // closed (ext4 under Wine: about 50 ms for a file of 70 MB).
    HANDLE made = nullptr;
    status = open_relative(dir, name, GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL, kShareAll, FILE_CREATE,
                           FILE_NON_DIRECTORY_FILE, !follow, &made);
    if (status == kNameCollision && attempt < 3) continue;
    if (status < 0) return status_error(status);
    out->reset(reinterpret_cast<std::intptr_t>(made));
    return std::nullopt;
  }
  // A folder, or a link to one, where the file goes.
  if (status == kFileIsAFolder && !follow && untrusted_link_at(dir, name)) {
    return FileError::untrusted_link(shown);
  }
  if (status < 0) return status_error(status);
  const ScopedHandle held(judged);
  Reparse reparse;
  if (!reparse_of(judged, &reparse)) return last_error();
  if (!follow && reparse == Reparse::kLink && !trusted_owner(dir, name)) {
    return FileError::untrusted_link(shown);
  }
  if (!follow && reparse != Reparse::kNone) {
    // Held meanwhile, the same name opened normally: through the trusted
    // link, or with the service of the reparse point acting.
    return replace_in(dir, name, true, rule, shown, out);
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(judged, &info)) return last_error();
  if (rule == LinkRule::kElevated && info.nNumberOfLinks > 1) return FileError::other_names();
  // Replaced as CREATE_ALWAYS replaces a file (contents and named streams),
  // its hidden and system attributes asked for again so that they stay.
  HANDLE h = nullptr;
  status = open_relative(dir, name, GENERIC_WRITE, replacement_attributes(info.dwFileAttributes),
                         kShareAll, FILE_OVERWRITE, FILE_NON_DIRECTORY_FILE, !follow, &h);
  if (status < 0) return status_error(status);
  out->reset(reinterpret_cast<std::intptr_t>(h));
  return std::nullopt;
}

}  // namespace

MaybeFileError walk_of(const std::string& folder, std::string* start,
                       std::vector<std::string>* names) {
  // The path as every path API resolves it: the current folder and drive
  // applied, "." and ".." taken away, what ends the last name dropped.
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

MaybeFileError open_start(const std::string& start, FileHandle* handle) {
  const auto wide = win32::widen(start);
  if (!wide) return FileError::system(ERROR_INVALID_NAME);
  HANDLE h = CreateFileW(wide->c_str(), kFolderAccess, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  handle->reset(reinterpret_cast<std::intptr_t>(h));
  return std::nullopt;
}

MaybeFileError names_below(const std::string& folder, const std::string& relative,
                           std::vector<std::string>* names) {
  // The joined path is resolved as every path API resolves it (what ends a
  // name, "." and the like), then cut into the names below the folder.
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

MaybeFileError open_child_folder(std::intptr_t parent, const std::string& name, bool create,
                                 const std::string& shown, FileHandle* handle) {
  const auto wide = win32::widen(name);
  if (!wide) return FileError::system(ERROR_INVALID_NAME);
  const HANDLE dir = as_handle(parent);
  // Created when missing, opened otherwise, in one call, as itself.
  HANDLE h = nullptr;
  const NTSTATUS status =
      open_relative(dir, *wide, kFolderAccess, FILE_ATTRIBUTE_NORMAL, kFolderShare,
                    create ? FILE_OPEN_IF : FILE_OPEN, FILE_DIRECTORY_FILE, true, &h);
  if (status < 0) {
    // A file, or a link to a file, where the folder goes.
    if (status == kNotAFolder && untrusted_link_at(dir, *wide)) {
      return FileError::untrusted_link(shown);
    }
    return status_error(status);
  }
  ScopedHandle opened(h);
  Reparse reparse;
  if (!reparse_of(h, &reparse)) return last_error();
  if (reparse == Reparse::kLink && !trusted_owner(dir, *wide)) {
    return FileError::untrusted_link(shown);
  }
  if (reparse != Reparse::kNone) {
    // The same name opened again from the same folder, its reparse point
    // now acted on, while the first handle keeps the name from changing.
    HANDLE reached = nullptr;
    const NTSTATUS followed = open_relative(dir, *wide, kFolderAccess, 0, kFolderShare, FILE_OPEN,
                                            FILE_DIRECTORY_FILE, false, &reached);
    if (followed < 0) return status_error(followed);
    opened.reset(reached);
  }
  handle->reset(reinterpret_cast<std::intptr_t>(opened.release()));
  return std::nullopt;
}

MaybeFileError open_child_file(std::intptr_t parent, const std::string& name, LinkRule rule,
                               const std::string& shown, FileHandle* handle) {
  const auto wide = win32::widen(name);
  if (!wide) return FileError::system(ERROR_INVALID_NAME);
  return replace_in(as_handle(parent), *wide, false, rule, shown, handle);
}

MaybeFileError something_at(std::intptr_t parent, const std::string& name, bool* there) {
  const auto wide = win32::widen(name);
  if (!wide) return FileError::system(ERROR_INVALID_NAME);
  HANDLE h = nullptr;
  const NTSTATUS status = open_relative(as_handle(parent), *wide, FILE_READ_ATTRIBUTES, 0,
                                        kShareAll, FILE_OPEN, 0, true, &h);
  const ScopedHandle held(status >= 0 ? h : nullptr);
  // A file that this user may not open, or that is on its way out, still
  // stands there.
  *there = status >= 0 || status == kAccessDenied || status == kSharingViolation ||
           status == kDeletePending;
  return std::nullopt;
}

MaybeFileError create_temporary(std::intptr_t parent, const std::string& name, FileHandle* handle,
                                bool* busy) {
  const auto wide = win32::widen(name);
  if (!wide) return FileError::system(ERROR_INVALID_NAME);
  const HANDLE dir = as_handle(parent);
  *busy = false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    // Shared for reading only: while it is written, no other installation
    // can open it to write or to delete it. DELETE lets it be renamed and
    // removed through this very handle.
    HANDLE h = nullptr;
    NTSTATUS status =
        open_relative(dir, *wide, GENERIC_WRITE | DELETE, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ,
                      FILE_CREATE, FILE_NON_DIRECTORY_FILE, true, &h);
    if (status >= 0) {
      handle->reset(reinterpret_cast<std::intptr_t>(h));
      return std::nullopt;
    }
    if (status != kNameCollision) return status_error(status);
    // Something has that name: a leftover of a run that ended in the middle
    // of the file, taken away as itself (a link goes, not what it leads to),
    // or another installation's, which holds it against deletion.
    HANDLE old = nullptr;
    status = open_relative(dir, *wide, DELETE | FILE_READ_ATTRIBUTES, 0, kShareAll, FILE_OPEN,
                           FILE_NON_DIRECTORY_FILE, true, &old);
    if (status == kSharingViolation) {
      *busy = true;
      return std::nullopt;
    }
    // Gone meanwhile: given its name by the installation that wrote it.
    if (status == kNameNotFound || status == kNoSuchFile || status == kDeletePending) continue;
    if (status < 0) return status_error(status);
    const ScopedHandle held(old);
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(old, FileDispositionInfo, &disposition, sizeof disposition)) {
      return last_error();
    }
  }
  return FileError::system(ERROR_FILE_EXISTS);
}

MaybeFileError give_name(std::intptr_t parent, const FileHandle& file, const std::string&,
                         const std::string& name, bool* existed) {
  const auto wide = win32::widen(name);
  if (!wide) return FileError::system(ERROR_INVALID_NAME);
  *existed = false;
  // Renamed through its own handle to a name given relative to the folder's
  // handle (FILE_RENAME_INFORMATION with its RootDirectory), nothing that
  // stands there replaced. The record ends with the name.
  struct RenameInformation {
    BOOLEAN replace_if_exists;
    HANDLE root_directory;
    ULONG name_length;
    WCHAR name[1];
  };
  std::vector<BYTE> buffer(offsetof(RenameInformation, name) + wide->size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<RenameInformation*>(buffer.data());
  rename->replace_if_exists = FALSE;
  rename->root_directory = as_handle(parent);
  rename->name_length = static_cast<ULONG>(wide->size() * sizeof(wchar_t));
  std::copy(wide->begin(), wide->end(), rename->name);
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = NtSetInformationFile(
      as_handle(file.get()), &io, rename, static_cast<ULONG>(buffer.size()), FileRenameInformation);
  if (status == kNameCollision) {
    *existed = true;
    return std::nullopt;
  }
  if (status < 0) return status_error(status);
  return std::nullopt;
}

bool remove_temporary(std::intptr_t, FileHandle& file, const std::string&) {
  // Marked through the handle, the file goes when the handle closes,
  // whatever its name has become.
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  const bool removed = SetFileInformationByHandle(as_handle(file.get()), FileDispositionInfo,
                                                  &disposition, sizeof disposition);
  file.reset();
  return removed;
}

MaybeFileError write_all(std::intptr_t handle, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(as_handle(handle), p, chunk, &written, nullptr)) return last_error();
    if (written == 0)
      return FileError{FileError::Kind::kSystem, "failed to write whole buffer", {}};
    p += written;
    size -= written;
  }
  return std::nullopt;
}

}  // namespace platform::detail
