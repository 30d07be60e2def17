#include <winternl.h>

#include <vector>

#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/win32_util.h"

namespace platform {

using win32::ScopedHandle;
using win32::widen_path;

const char kPathSeparator = '\\';

std::string path_join(std::string_view base, std::string_view name) {
  return platform::windows_join(base, name);
}

std::optional<std::string> path_parent(std::string_view path) {
  return platform::windows_parent(path);
}

std::string path_file_name(std::string_view path) { return platform::windows_file_name(path); }

std::string folder_as_created(std::string_view path) { return windows_folder_as_created(path); }

std::optional<std::string> path_within_max_path(const std::string& path) {
  // A current folder holds at most MAX_PATH - 2 characters before the "\"
  // the system adds; a shortcut's paths fit in MAX_PATH with their null.
  constexpr size_t kLimit = MAX_PATH - 2;
  const auto wide = widen_path(path);
  if (!wide) return std::nullopt;
  if (const auto full = win32::full_path(*wide); full && full->size() <= kLimit) return path;
  const DWORD needed = GetShortPathNameW(wide->c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring short_form(needed, L'\0');
  const DWORD got = GetShortPathNameW(wide->c_str(), short_form.data(), needed);
  if (got == 0 || got >= needed) return std::nullopt;
  short_form.resize(got);
  short_form = win32::without_verbatim_prefix(short_form);
  if (short_form.size() > kLimit) return std::nullopt;
  return win32::narrow(short_form);
}

namespace {

// Attributes of what `path` names, links followed, or none. Opening with no
// access right is what lets this work on files other processes hold open.
std::optional<DWORD> attributes_following_links(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const auto wide = widen_path(path);
  if (!wide) return std::nullopt;
  ScopedHandle h(CreateFileW(wide->c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (h.valid()) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h.get(), &info)) return info.dwFileAttributes;
    return std::nullopt;
  }
  // Some files (the paging file, for one) refuse even that; their directory
  // entry still tells what they are.
  if (GetLastError() == ERROR_SHARING_VIOLATION) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data)) {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return data.dwFileAttributes;
    }
  }
  return std::nullopt;
}

// The attributes that replacing a file that has `existing` asks for: its
// hidden and system ones again (over such a file, replacing contents without
// them is refused with access denied; with them they stay), otherwise none in
// particular.
DWORD replacement_attributes(DWORD existing) {
  const DWORD kept = existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  return kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
}

}  // namespace

namespace detail {

int make_dir(const std::string& path) {
  // The last name of a path loses the spaces and periods at its end, a name
  // on the way keeps its spaces (paths.h). Each folder is made as a name on
  // the way, with a separator after it, so that it is the very folder the
  // longer paths joined to it name.
  std::string as_folder = path;
  const bool add_separator = !path.empty() && path.back() != '\\' && path.back() != '/' &&
                             !windows_file_name(path).empty();
  if (add_separator) as_folder += '\\';
  auto wide = widen_path(as_folder);
  if (!wide) return ERROR_INVALID_NAME;
  // A verbatim path is taken as it is: it needs no separator to keep a name.
  if (add_separator && wide->rfind(L"\\\\?\\", 0) == 0) wide->pop_back();
  if (CreateDirectoryW(wide->c_str(), nullptr)) return 0;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) {
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  }
  return static_cast<int>(error);
}

bool is_not_found(int code) { return code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND; }

const int kInvalidNameCode = ERROR_INVALID_NAME;

namespace {

// The results of NtCreateFile that the walk tells apart.
constexpr NTSTATUS kNameNotFound = static_cast<NTSTATUS>(0xC0000034);
constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035);
constexpr NTSTATUS kFileIsAFolder = static_cast<NTSTATUS>(0xC00000BA);
constexpr NTSTATUS kNotAFolder = static_cast<NTSTATUS>(0xC0000103);
constexpr NTSTATUS kAccessDenied = static_cast<NTSTATUS>(0xC0000022);

MaybeError status_text(NTSTATUS status) {
  return os_error_text(static_cast<int>(RtlNtStatusToDosError(status)));
}

// Opens `name` in the folder `parent` with NtCreateFile, the one file API
// that names a file relative to an open folder. FILE_OPEN_REPARSE_POINT
// opens a link itself, never what it leads to. Names are compared without
// case, as CreateFileW compares them.
NTSTATUS open_relative(HANDLE parent, const std::wstring& name, ACCESS_MASK access,
                       ULONG attributes, ULONG share, ULONG disposition, ULONG options,
                       HANDLE* handle) {
  if (name.size() > 0x7FFF) return static_cast<NTSTATUS>(0xC0000033);  // name invalid
  UNICODE_STRING object_name;
  object_name.Buffer = const_cast<PWSTR>(name.c_str());
  object_name.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  object_name.MaximumLength = object_name.Length;
  OBJECT_ATTRIBUTES object;
  InitializeObjectAttributes(&object, &object_name, OBJ_CASE_INSENSITIVE, parent, nullptr);
  IO_STATUS_BLOCK io{};
  return NtCreateFile(handle, access | SYNCHRONIZE, &object, &io, nullptr, attributes, share,
                      disposition, options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT,
                      nullptr, 0);
}

// Whether `name` in `parent` is itself a link: only to word a refusal that
// is already decided.
bool is_link(HANDLE parent, const std::wstring& name) {
  HANDLE h = nullptr;
  if (open_relative(parent, name, FILE_READ_ATTRIBUTES, 0,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, 0, &h) < 0) {
    return false;
  }
  const ScopedHandle held(h);
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(h, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

MaybeError names_below(const std::string& folder, const std::string& relative,
                       std::vector<std::string>* names) {
  // The joined path is resolved as every path API resolves it (what ends a
  // name, "." and the like), then cut into the names below the folder.
  const auto base_given = win32::widen(folder);
  const auto whole_given = win32::widen(path_join(folder, relative));
  if (!base_given || !whole_given) return os_error_text(ERROR_INVALID_NAME);
  const auto base = win32::full_path(*base_given);
  const auto whole = win32::full_path(*whole_given);
  if (!base || !whole) return os_error_text(ERROR_INVALID_NAME);
  std::wstring prefix = *base;
  if (prefix.empty() || prefix.back() != L'\\') prefix += L'\\';
  // A name that the system reads as a device, or one that leads above the
  // folder, is no name below it.
  if (whole->size() <= prefix.size() || whole->compare(0, prefix.size(), prefix) != 0) {
    return os_error_text(ERROR_INVALID_NAME);
  }
  names->clear();
  std::size_t start = prefix.size();
  for (std::size_t i = start; i <= whole->size(); ++i) {
    if (i == whole->size() || (*whole)[i] == L'\\') {
      if (i > start) names->push_back(win32::narrow(whole->substr(start, i - start)));
      start = i + 1;
    }
  }
  return std::nullopt;
}

MaybeError open_root(const std::string& folder, std::intptr_t* handle) {
  const auto wide = widen_path(folder);
  if (!wide) return os_error_text(ERROR_INVALID_NAME);
  // Links followed: the folder as given may be one. Opened without
  // FILE_SHARE_DELETE, it cannot be renamed or replaced while the
  // installation works below it.
  HANDLE h = CreateFileW(wide->c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return os_error_text(static_cast<int>(GetLastError()));
  *handle = reinterpret_cast<std::intptr_t>(h);
  return std::nullopt;
}

MaybeError open_child_folder(std::intptr_t parent, const std::string& name, std::intptr_t* handle) {
  const auto wide = win32::widen(name);
  if (!wide) return os_error_text(ERROR_INVALID_NAME);
  const HANDLE dir = reinterpret_cast<HANDLE>(parent);
  // Created when missing, opened otherwise, in one call; without
  // FILE_SHARE_DELETE, as the folder itself.
  HANDLE h = nullptr;
  const NTSTATUS status = open_relative(
      dir, *wide, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES, FILE_ATTRIBUTE_NORMAL,
      FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN_IF, FILE_DIRECTORY_FILE, &h);
  if (status < 0) {
    if (status == kNotAFolder && is_link(dir, *wide)) return std::string(kLinkFoundReason);
    return status_text(status);
  }
  ScopedHandle held(h);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) {
    return os_error_text(static_cast<int>(GetLastError()));
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return std::string(kLinkFoundReason);
  *handle = reinterpret_cast<std::intptr_t>(held.release());
  return std::nullopt;
}

MaybeError open_child_file(std::intptr_t parent, const std::string& name, bool create_new,
                           std::intptr_t* handle, bool* existed) {
  const auto wide = win32::widen(name);
  if (!wide) return os_error_text(ERROR_INVALID_NAME);
  const HANDLE dir = reinterpret_cast<HANDLE>(parent);
  constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE h = nullptr;
  if (create_new) {
    // What stands there already, whatever it is, is the user's: kept.
    const NTSTATUS status = open_relative(dir, *wide, GENERIC_WRITE | DELETE, FILE_ATTRIBUTE_NORMAL,
                                          kShareAll, FILE_CREATE, FILE_NON_DIRECTORY_FILE, &h);
    if (status == kNameCollision || status == kFileIsAFolder) {
      *existed = true;
      return std::nullopt;
    }
    if (status == kAccessDenied) {
      HANDLE there = nullptr;
      if (open_relative(dir, *wide, FILE_READ_ATTRIBUTES, 0, kShareAll, FILE_OPEN, 0, &there) >=
          0) {
        CloseHandle(there);
        *existed = true;
        return std::nullopt;
      }
    }
    if (status < 0) return status_text(status);
    *handle = reinterpret_cast<std::intptr_t>(h);
    return std::nullopt;
  }
  // What stands there is opened first, as itself, and judged. Held without
  // FILE_SHARE_DELETE, it cannot be renamed, deleted or replaced until its
  // contents are: the second open reaches this very file.
  // (A handle with no data access would not count in the sharing checks.)
  // A file that another installation creates between the look and the
  // creation is judged in turn, as if it had been there.
  HANDLE judged = nullptr;
  NTSTATUS status;
  for (int attempt = 1;; ++attempt) {
    status = open_relative(dir, *wide, FILE_WRITE_DATA | FILE_READ_ATTRIBUTES, 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN, FILE_NON_DIRECTORY_FILE,
                           &judged);
    if (status != kNameNotFound) break;
    status = open_relative(dir, *wide, GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL, kShareAll, FILE_CREATE,
                           FILE_NON_DIRECTORY_FILE, &h);
    if (status == kNameCollision && attempt < 3) continue;
    if (status < 0) return status_text(status);
    *handle = reinterpret_cast<std::intptr_t>(h);
    return std::nullopt;
  }
  if (status == kFileIsAFolder && is_link(dir, *wide)) return std::string(kLinkFoundReason);
  if (status < 0) return status_text(status);
  const ScopedHandle held(judged);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(judged, &info)) {
    return os_error_text(static_cast<int>(GetLastError()));
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return std::string(kLinkFoundReason);
  if (info.nNumberOfLinks > 1) return std::string(kOtherNamesReason);
  // Replaced as CREATE_ALWAYS replaces a file (contents and named streams),
  // its hidden and system attributes asked for again so that they stay.
  status = open_relative(dir, *wide, GENERIC_WRITE, replacement_attributes(info.dwFileAttributes),
                         kShareAll, FILE_OVERWRITE, FILE_NON_DIRECTORY_FILE, &h);
  if (status < 0) return status_text(status);
  *handle = reinterpret_cast<std::intptr_t>(h);
  return std::nullopt;
}

void close_handle(std::intptr_t handle) { CloseHandle(reinterpret_cast<HANDLE>(handle)); }

}  // namespace detail

bool exists(const std::string& path) { return attributes_following_links(path).has_value(); }

bool is_file(const std::string& path) {
  const auto attrs = attributes_following_links(path);
  return attrs && !(*attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_dir(const std::string& path) {
  const auto attrs = attributes_following_links(path);
  return attrs && (*attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool remove_file(const std::string& path) {
  const auto wide = widen_path(path);
  return wide && DeleteFileW(wide->c_str());
}

MaybeError FileWriter::create(const std::string& path) {
  close();
  const auto wide = widen_path(path);
  if (!wide) return os_error_text(ERROR_INVALID_NAME);
  // CREATE_ALWAYS replaces an existing file's contents as a whole, its named
  // streams (an old Zone.Identifier) included. Over a hidden or system file
  // it fails with access denied unless those attributes are asked for again,
  // which also keeps them. A read-only file, or a folder, is refused.
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  const DWORD existing = GetFileAttributesW(wide->c_str());
  const bool nothing_there =
      existing == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND;
  if (existing != INVALID_FILE_ATTRIBUTES && !(existing & FILE_ATTRIBUTE_DIRECTORY)) {
    attributes = replacement_attributes(existing);
  }
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // Where nothing is, the file is only created. Replacing contents that are
  // not there would still truncate the new, empty file, and after a
  // truncation some file systems write the whole file out to disk when it is
  // closed (ext4 under Wine: about 50 ms for a file of 70 MB). Should
  // anything stand there by now, or the creation fail, the replacement runs
  // as it always has, and its error is the one told.
  HANDLE h = INVALID_HANDLE_VALUE;
  if (nothing_there) {
    h = CreateFileW(wide->c_str(), GENERIC_WRITE, kShare, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) {
    h = CreateFileW(wide->c_str(), GENERIC_WRITE, kShare, nullptr, CREATE_ALWAYS, attributes,
                    nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) return os_error_text(static_cast<int>(GetLastError()));
  handle_ = reinterpret_cast<std::intptr_t>(h);
  return std::nullopt;
}

MaybeError FileWriter::create_new(const std::string& path, bool* existed) {
  close();
  *existed = false;
  const auto wide = widen_path(path);
  if (!wide) return os_error_text(ERROR_INVALID_NAME);
  // DELETE lets discard() remove this very file through its handle.
  HANDLE h = CreateFileW(wide->c_str(), GENERIC_WRITE | DELETE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder or a file this user may not open still stands there.
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
        (error == ERROR_ACCESS_DENIED &&
         GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES)) {
      *existed = true;
      return std::nullopt;
    }
    return os_error_text(static_cast<int>(error));
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  created_ = path;
  return std::nullopt;
}

bool FileWriter::discard() {
  bool removed = false;
  if (handle_ != -1 && !created_.empty()) {
    // Marked through the handle, the file goes when the handle closes,
    // whatever its name has become.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    removed = SetFileInformationByHandle(reinterpret_cast<HANDLE>(handle_), FileDispositionInfo,
                                         &disposition, sizeof disposition);
  }
  close();
  return removed;
}

MaybeError FileWriter::write_all(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  while (size > 0) {
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(h, p, chunk, &written, nullptr)) {
      return os_error_text(static_cast<int>(GetLastError()));
    }
    if (written == 0) return std::string("failed to write whole buffer");
    p += written;
    size -= written;
  }
  return std::nullopt;
}

void FileWriter::close() {
  if (handle_ != -1) {
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
  }
  created_.clear();
}

}  // namespace platform
