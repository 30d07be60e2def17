#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs.h"
#include "platform/paths.h"

namespace platform {

const char kPathSeparator = '/';

std::string path_join(std::string_view base, std::string_view name) {
  return platform::posix_join(base, name);
}

std::optional<std::string> path_parent(std::string_view path) {
  return platform::posix_parent(path);
}

std::string path_file_name(std::string_view path) { return platform::posix_file_name(path); }

std::string folder_as_created(std::string_view path) { return std::string(path); }

std::optional<std::string> path_within_max_path(const std::string& path) { return path; }

namespace {

bool stat_follow(const std::string& path, struct stat& st) {
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

}  // namespace

bool exists(const std::string& path) {
  struct stat st;
  return stat_follow(path, st);
}

bool is_file(const std::string& path) {
  struct stat st;
  return stat_follow(path, st) && S_ISREG(st.st_mode);
}

bool is_dir(const std::string& path) {
  struct stat st;
  return stat_follow(path, st) && S_ISDIR(st.st_mode);
}

void FileHandle::reset(std::intptr_t value) {
  if (value_ != kNone) ::close(static_cast<int>(value_));
  value_ = value;
}

MaybeFileError close_file(FileHandle file) {
  if (!file.valid()) return std::nullopt;
  // Linux releases the descriptor even when close() is interrupted: it is
  // not closed again, which could close one that another thread just opened.
  if (::close(static_cast<int>(file.release())) != 0 && errno != EINTR) {
    return FileError::system(errno);
  }
  return std::nullopt;
}

}  // namespace platform
