#include <shlobj.h>

#include <climits>

#include "platform/fonts.h"
#include "platform/fs.h"
#include "platform/win32_util.h"

namespace platform {

std::optional<MappedFile> MappedFile::open(const std::string& path) {
  const auto wide = win32::widen_path(path);
  if (!wide) return std::nullopt;
  // Others may read, replace or delete the file meanwhile, as the system's
  // font cache does; the mapping keeps the contents it maps.
  win32::ScopedHandle file(CreateFileW(wide->c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 || size.QuadPart > INT_MAX) {
    return std::nullopt;
  }
  // A mapping of a whole file needs no size; the view stays valid after both
  // handles are closed.
  win32::ScopedHandle mapping(
      CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping.valid()) return std::nullopt;
  const void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) return std::nullopt;
  return MappedFile(static_cast<const std::uint8_t*>(view),
                    static_cast<std::size_t>(size.QuadPart));
}

void MappedFile::release() {
  if (data_ != nullptr) UnmapViewOfFile(data_);
  data_ = nullptr;
  size_ = 0;
}

namespace {

// The Fonts known folder; the Windows folder's "Fonts" should the shell not
// know it. Empty when neither can be found.
std::wstring fonts_folder() {
  std::wstring folder;
  wchar_t* known = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Fonts, KF_FLAG_DEFAULT, nullptr, &known))) {
    folder = known;
  }
  CoTaskMemFree(known);  // also when the call failed
  if (folder.empty()) {
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length > 0 && length < MAX_PATH) folder = std::wstring(windows, length) + L"\\Fonts";
  }
  return folder;
}

}  // namespace

std::optional<MappedFile> open_system_font(std::string_view file_name) {
  static const std::string folder = win32::narrow(fonts_folder());
  if (folder.empty()) return std::nullopt;
  return MappedFile::open(path_join(folder, file_name));
}

}  // namespace platform
