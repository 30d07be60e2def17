// The system's font files, mapped on demand, for the letters the window's own
// font lacks (Chinese, Japanese, Korean, Thai, ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// A whole file mapped read-only into memory, unmapped at destruction;
// move-only. Only the pages that are read are loaded from disk.
class MappedFile {
 public:
  // Maps the file at `path`; none when it cannot be opened or mapped, is
  // empty, or is larger than INT_MAX bytes (font readers take int sizes).
  static std::optional<MappedFile> open(const std::string& path);

  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  ~MappedFile();

  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

 private:
  MappedFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  void release();

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// The font file `file_name` (a bare name such as "msyh.ttc") from the
// system's font folders, mapped; none when no folder holds it. Windows: the
// Fonts known folder. Linux: a few fixed folders of Debian's font packages.
std::optional<MappedFile> open_system_font(std::string_view file_name);

}  // namespace platform
