#include <fcntl.h>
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

namespace detail {

int make_dir(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

bool is_not_found(int code) { return code == ENOENT; }

}  // namespace detail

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

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

MaybeError FileWriter::create(const std::string& path) {
  close();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return os_error_text(errno);
  handle_ = fd;
  return std::nullopt;
}

MaybeError FileWriter::create_new(const std::string& path, bool* existed) {
  close();
  *existed = false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) {
      *existed = true;
      return std::nullopt;
    }
    return os_error_text(errno);
  }
  handle_ = fd;
  created_ = path;
  return std::nullopt;
}

bool FileWriter::discard() {
  bool removed = false;
  if (handle_ >= 0 && !created_.empty()) {
    // POSIX removes a file by its name only: the name goes only while it
    // still names the file this writer made.
    struct stat mine, there;
    if (::fstat(static_cast<int>(handle_), &mine) == 0 && ::lstat(created_.c_str(), &there) == 0 &&
        mine.st_dev == there.st_dev && mine.st_ino == there.st_ino) {
      removed = ::unlink(created_.c_str()) == 0;
    }
  }
  close();
  return removed;
}

MaybeError FileWriter::write_all(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(static_cast<int>(handle_), p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error_text(errno);
    }
    if (n == 0) return std::string("failed to write whole buffer");
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

void FileWriter::close() {
  if (handle_ >= 0) {
    ::close(static_cast<int>(handle_));
    handle_ = -1;
  }
  created_.clear();
}

}  // namespace platform
