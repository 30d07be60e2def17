// The parts of the file system service that are the same on every platform.
#include "platform/fs.h"

#include <utility>
#include <vector>

namespace platform {

MaybeError create_dir_all(const std::string& path) {
  // Walks up to the first folder that exists or can be made, then makes the
  // missing ones on the way back down. A loop, not a call per level: a target
  // thousands of folders deep must end with its error, not overflow the
  // stack. Each parent is a prefix of the path, so only lengths are kept.
  std::vector<std::size_t> missing;  // deepest first
  std::string current = path;
  for (;;) {
    if (current.empty()) break;  // the current folder: nothing to create
    const int err = detail::make_dir(current);
    if (err == 0 || is_dir(current)) break;
    if (!detail::is_not_found(err)) return os_error_text(err);
    auto parent = path_parent(current);
    if (!parent) return os_error_text(err);
    missing.push_back(current.size());
    current = std::move(*parent);
  }
  for (auto length = missing.rbegin(); length != missing.rend(); ++length) {
    const std::string folder = path.substr(0, *length);
    const int err = detail::make_dir(folder);
    if (err != 0 && !is_dir(folder)) return os_error_text(err);
  }
  return std::nullopt;
}

FileWriter::FileWriter(FileWriter&& other) noexcept
    : handle_(other.handle_), created_(std::move(other.created_)) {
  other.handle_ = -1;
}

FileWriter& FileWriter::operator=(FileWriter&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    created_ = std::move(other.created_);
    other.handle_ = -1;
  }
  return *this;
}

FileWriter::~FileWriter() { close(); }

}  // namespace platform
