#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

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

const int kInvalidNameCode = EINVAL;

MaybeError names_below(const std::string&, const std::string& relative,
                       std::vector<std::string>* names) {
  names->clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i <= relative.size(); ++i) {
    if (i == relative.size() || relative[i] == '/') {
      if (i > start) names->push_back(relative.substr(start, i - start));
      start = i + 1;
    }
  }
  return std::nullopt;
}

MaybeError open_root(const std::string& folder, std::intptr_t* handle) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return os_error_text(errno);
  *handle = fd;
  return std::nullopt;
}

MaybeError open_child_folder(std::intptr_t parent, const std::string& name, std::intptr_t* handle) {
  const int dir = static_cast<int>(parent);
  if (::mkdirat(dir, name.c_str(), 0777) != 0 && errno != EEXIST) return os_error_text(errno);
  // O_NOFOLLOW refuses a symbolic link in the last place: whatever was made
  // or found, the folder is what this very open reaches.
  const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat st;
    if (error == ELOOP ||
        (error == ENOTDIR && ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(st.st_mode))) {
      return std::string(kLinkFoundReason);
    }
    return os_error_text(error);
  }
  *handle = fd;
  return std::nullopt;
}

MaybeError open_child_file(std::intptr_t parent, const std::string& name, bool create_new,
                           std::intptr_t* handle, bool* existed) {
  const int dir = static_cast<int>(parent);
  // Not truncated at the open: the file is judged first. O_NONBLOCK keeps a
  // FIFO put there from holding the installation; it is refused below.
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  if (create_new) flags |= O_EXCL;
  const int fd = ::openat(dir, name.c_str(), flags, 0666);
  if (fd < 0) {
    const int error = errno;
    if (create_new && error == EEXIST) {
      *existed = true;
      return std::nullopt;
    }
    if (error == ELOOP) return std::string(kLinkFoundReason);
    return os_error_text(error);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return os_error_text(error);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return os_error_text(EINVAL);
  }
  if (st.st_nlink > 1) {
    ::close(fd);
    return std::string(kOtherNamesReason);
  }
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
      (!create_new && ::ftruncate(fd, 0) != 0)) {
    const int error = errno;
    ::close(fd);
    return os_error_text(error);
  }
  *handle = fd;
  return std::nullopt;
}

void close_handle(std::intptr_t handle) { ::close(static_cast<int>(handle)); }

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
