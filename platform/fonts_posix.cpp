#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "platform/fonts.h"

namespace platform {

std::optional<MappedFile> MappedFile::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  void* data = MAP_FAILED;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= INT_MAX) {
    data = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  }
  ::close(fd);  // the mapping keeps the file
  if (data == MAP_FAILED) return std::nullopt;
  return MappedFile(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(st.st_size));
}

void MappedFile::release() {
  if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

std::optional<MappedFile> open_system_font(std::string_view file_name) {
  // Debian's packages of fonts with Chinese, Japanese and Korean letters
  // (fonts-droid-fallback, fonts-wqy-microhei, fonts-noto-cjk).
  static constexpr const char* kFolders[] = {
      "/usr/share/fonts/truetype/droid/",
      "/usr/share/fonts/truetype/wqy/",
      "/usr/share/fonts/opentype/noto/",
  };
  for (const char* folder : kFolders) {
    if (auto file = MappedFile::open(std::string(folder) + std::string(file_name))) return file;
  }
  return std::nullopt;
}

}  // namespace platform
