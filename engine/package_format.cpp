#include "engine/package_format.h"

#include <utility>

namespace package_format {

platform::MaybeError read_exact(const ReadSome& read, std::uint8_t* out, std::size_t size) {
  while (size > 0) {
    std::size_t count = 0;
    if (auto error = read(out, size, &count)) return error;
    if (count == 0) return std::string(kShortRead);
    out += count;
    size -= count;
  }
  return std::nullopt;
}

platform::MaybeError read_record_header(const ReadSome& read, RecordHeader* header, bool* at_end) {
  *at_end = false;
  std::uint8_t kind = 0;
  std::size_t count = 0;
  // One plain read: no byte here is the end of the package, not damage.
  if (auto error = read(&kind, 1, &count)) return error;
  if (count == 0) {
    *at_end = true;
    return std::nullopt;
  }
  std::uint8_t length[kNameLengthBytes];
  if (auto error = read_exact(read, length, sizeof length)) return error;
  std::string name(static_cast<std::size_t>(get_le(length, sizeof length)), '\0');
  if (auto error = read_exact(read, reinterpret_cast<std::uint8_t*>(&name[0]), name.size())) {
    return error;
  }
  std::uint64_t size = 0;
  if (kind_of(kind) != RecordKind::kFolder) {
    std::uint8_t size_bytes[kFileSizeBytes];
    if (auto error = read_exact(read, size_bytes, sizeof size_bytes)) return error;
    size = get_le(size_bytes, sizeof size_bytes);
  }
  header->kind = kind;
  header->name = std::move(name);
  header->size = size;
  return std::nullopt;
}

bool name_is_safe(std::string_view name) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      const std::string_view component = name.substr(start, i - start);
      if (component.empty() || component == ".." ||
          component.find_first_of(std::string_view(":\0", 2)) != std::string_view::npos) {
        return false;
      }
      start = i + 1;
    }
  }
  return true;
}

std::string shown_name(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    if (c == '\0') {
      shown += "\xE2\x90\x80";  // U+2400 in UTF-8
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace package_format
