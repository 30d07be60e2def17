// The parts of the file system service that are the same on every platform.
#include "platform/fs.h"

namespace platform {

MaybeError create_dir_all(const std::string& path) {
  if (path.empty()) return std::nullopt;
  int err = detail::make_dir(path);
  if (err == 0 || is_dir(path)) return std::nullopt;
  if (!detail::is_not_found(err)) return os_error_text(err);
  // Make the missing ancestors, then try again.
  const auto parent = path_parent(path);
  if (!parent) return os_error_text(err);
  if (auto parent_error = create_dir_all(*parent)) return parent_error;
  err = detail::make_dir(path);
  if (err == 0 || is_dir(path)) return std::nullopt;
  return os_error_text(err);
}

FileWriter::FileWriter(FileWriter&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

FileWriter& FileWriter::operator=(FileWriter&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

FileWriter::~FileWriter() { close(); }

}  // namespace platform
