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
  // A current folder takes MAX_PATH - 2 characters before the "\" the
  // system adds (SetCurrentDirectory); a shortcut's paths fit in MAX_PATH
  // with their null.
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

// Attributes of what `path` names, links followed, or none. An open with no
// access right works on files that other processes hold open.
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
  // entry still tells what they are, unless it is a link's, which
  // GetFileAttributesEx does not follow.
  if (GetLastError() == ERROR_SHARING_VIOLATION) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data)) {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return data.dwFileAttributes;
    }
  }
  return std::nullopt;
}

}  // namespace

bool exists(const std::string& path) { return attributes_following_links(path).has_value(); }

bool is_file(const std::string& path) {
  const auto attrs = attributes_following_links(path);
  return attrs && !(*attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_dir(const std::string& path) {
  const auto attrs = attributes_following_links(path);
  return attrs && (*attrs & FILE_ATTRIBUTE_DIRECTORY);
}

void FileHandle::reset(std::intptr_t value) {
  if (value_ != kNone) CloseHandle(reinterpret_cast<HANDLE>(value_));
  value_ = value;
}

MaybeFileError close_file(FileHandle file) {
  if (!file.valid()) return std::nullopt;
  if (!CloseHandle(reinterpret_cast<HANDLE>(file.release()))) {
    return FileError::system(static_cast<int>(GetLastError()));
  }
  return std::nullopt;
}

}  // namespace platform
