// The target tree's steps on POSIX: every name opened relative to its
// folder's descriptor with O_NOFOLLOW, a symbolic link opened as itself
// (O_PATH) and judged by its owner, a trusted one followed by reading it from
// that descriptor and walking what it says the same way.
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/paths.h"
#include "platform/target_tree.h"

namespace platform::detail {

const int kInvalidNameCode = EINVAL;

namespace {

// Links followed one after another before the walk gives up, as the kernel
// does.
constexpr int kMaxLinks = 40;

// Creations of a new file's temporary before the walk gives up.
constexpr int kTemporaryAttempts = 4;

int descriptor(const FileHandle& handle) { return static_cast<int>(handle.get()); }

// The owners whose links are followed: this user and root.
bool trusted_owner(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (i > start && path.compare(start, i - start, ".") != 0) {
        names.push_back(path.substr(start, i - start));
      }
      start = i + 1;
    }
  }
  return names;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` in `dir` still denotes the file open as `fd`.
bool name_denotes(int dir, const std::string& name, int fd) {
  struct stat mine, there;
  return ::fstat(fd, &mine) == 0 &&
         ::fstatat(dir, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && same_file(mine, there);
}

MaybeFileError open_folder_step(int parent, const std::string& name, bool create,
                                const std::string& shown, int links, FileHandle* handle);

// What the trusted link open as `link` (in `parent`, named `shown`) leads
// to: the folder its last name lies in, that folder's path for messages, and
// that name. A link to "/" or to a path ending in ".." leads to a folder with
// no last name: `*name` stays empty and `*folder` is that folder itself.
MaybeFileError follow(int parent, int link, const std::string& shown, int links, FileHandle* folder,
                      std::string* folder_shown, std::string* name) {
  if (links >= kMaxLinks) return FileError::system(ELOOP);
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(link, "", target.data(), target.size());
    if (n < 0) return FileError::system(errno);
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      break;
    }
    target.resize(target.size() * 2);
  }
  const bool absolute = !target.empty() && target[0] == '/';
  const std::string from_shown = absolute ? "/" : path_parent(shown).value_or("");
  const int from_fd = ::openat(absolute ? AT_FDCWD : parent, absolute ? "/" : ".",
                               O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (from_fd < 0) return FileError::system(errno);
  FileHandle current(from_fd);
  std::vector<std::string> names = components(target);
  name->clear();
  if (!names.empty() && names.back() != "..") {
    *name = names.back();
    names.pop_back();
  }
  std::string path = from_shown;
  for (const std::string& each : names) {
    path = path_join(path, each);
    FileHandle next;
    if (auto error = open_folder_step(descriptor(current), each, false, path, links + 1, &next)) {
      return error;
    }
    current = std::move(next);
  }
  *folder = std::move(current);
  *folder_shown = path;
  return std::nullopt;
}

MaybeFileError open_folder_step(int parent, const std::string& name, bool create,
                                const std::string& shown, int links, FileHandle* handle) {
  for (int attempt = 0;; ++attempt) {
    // O_PATH with O_NOFOLLOW opens whatever stands there as itself, a link
    // included; the descriptor serves as the folder of the next names.
    const int fd = ::openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      if (error == ENOENT && create && attempt == 0) {
        if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) {
          return FileError::system(errno);
        }
        continue;
      }
      return FileError::system(error);
    }
    FileHandle opened(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0) return FileError::system(errno);
    if (S_ISDIR(st.st_mode)) {
      *handle = std::move(opened);
      return std::nullopt;
    }
    if (!S_ISLNK(st.st_mode)) return FileError::system(ENOTDIR);
    if (!trusted_owner(st.st_uid)) return FileError::untrusted_link(shown);
    FileHandle folder;
    std::string folder_shown, last;
    if (auto error = follow(parent, fd, shown, links, &folder, &folder_shown, &last)) return error;
    if (last.empty()) {
      *handle = std::move(folder);
      return std::nullopt;
    }
    return open_folder_step(descriptor(folder), last, false, path_join(folder_shown, last),
                            links + 1, handle);
  }
}

MaybeFileError open_file_step(int parent, const std::string& name, LinkRule rule,
                              const std::string& shown, int links, FileHandle* handle) {
  // Not truncated at the open: the file is judged first. O_NONBLOCK keeps a
  // FIFO put there from holding the installation; it is refused below.
  const int fd = ::openat(parent, name.c_str(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    if (error != ELOOP) return FileError::system(error);
    const int link = ::openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0) return FileError::system(errno);
    const FileHandle held(link);
    struct stat st;
    if (::fstat(link, &st) != 0) return FileError::system(errno);
    if (!S_ISLNK(st.st_mode)) return FileError::system(error);
    if (!trusted_owner(st.st_uid)) return FileError::untrusted_link(shown);
    FileHandle folder;
    std::string folder_shown, last;
    if (auto failed = follow(parent, link, shown, links, &folder, &folder_shown, &last)) {
      return failed;
    }
    if (last.empty()) return FileError::system(EISDIR);
    return open_file_step(descriptor(folder), last, rule, path_join(folder_shown, last), links + 1,
                          handle);
  }
  FileHandle opened(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return FileError::system(errno);
  if (!S_ISREG(st.st_mode)) return FileError::system(EINVAL);
  if (rule == LinkRule::kElevated && st.st_nlink > 1) return FileError::other_names();
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0) {
    return FileError::system(errno);
  }
  *handle = std::move(opened);
  return std::nullopt;
}

}  // namespace

MaybeFileError walk_of(const std::string& folder, std::string* start,
                       std::vector<std::string>* names) {
  // Every call below ends a name at its first U+0000.
  if (folder.find('\0') != std::string::npos) return FileError::system(EINVAL);
  start->assign(1, !folder.empty() && folder[0] == '/' ? '/' : '.');
  *names = components(folder);
  return std::nullopt;
}

MaybeFileError names_below(const std::string&, const std::string& relative,
                           std::vector<std::string>* names) {
  if (relative.find('\0') != std::string::npos) return FileError::system(EINVAL);
  *names = components(relative);
  return std::nullopt;
}

OpenedFolder open_folder(const FileHandle* parent, const std::string& name, bool create, LinkRule,
                         bool, const std::string& shown) {
  // O_PATH needs no right on the folder itself, only to search the one
  // before it: no folder on the way has to be passed through.
  OpenedFolder opened;
  if (parent == nullptr) {
    const int fd = ::open(name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      opened.error = FileError::system(errno);
    } else {
      opened.handle.reset(fd);
    }
    return opened;
  }
  opened.error = open_folder_step(descriptor(*parent), name, create, shown, 0, &opened.handle);
  return opened;
}

MaybeFileError open_file(const FileHandle& parent, const std::string& name, LinkRule rule,
                         const std::string& shown, FileHandle* file) {
  return open_file_step(descriptor(parent), name, rule, shown, 0, file);
}

bool something_at(const FileHandle& parent, const std::string& name) {
  struct stat st;
  return ::fstatat(descriptor(parent), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

Temporary create_temporary(const FileHandle& parent, const std::string& name) {
  const int dir = descriptor(parent);
  Temporary made;
  // A leftover taken away, or another installation's file placed meanwhile,
  // a few times over at most.
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    const int fd =
        ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      FileHandle created(fd);
      // The lock tells other installations that the file is being written;
      // it goes with the process, however that ends. One that found the
      // file before the lock may have taken it away as a leftover.
      if (::flock(fd, LOCK_EX) != 0) {
        made.error = FileError::system(errno);
        return made;
      }
      if (!name_denotes(dir, name, fd)) continue;
      made.handle = std::move(created);
      return made;
    }
    if (errno != EEXIST) {
      made.error = FileError::system(errno);
      return made;
    }
    // Something has that name: a leftover of a run that ended in the middle
    // of the file, or another installation writing it now.
    const int old = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (old < 0) {
      if (errno == ENOENT) continue;
      // A link goes by its own name, whatever it leads to.
      if (errno == ELOOP && ::unlinkat(dir, name.c_str(), 0) == 0) continue;
      made.error = FileError::system(errno);
      return made;
    }
    const FileHandle held(old);
    if (::flock(old, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) {
        made.error = FileError::system(errno);
      } else {
        made.busy = true;
      }
      return made;
    }
    if (name_denotes(dir, name, old) && ::unlinkat(dir, name.c_str(), 0) != 0) {
      made.error = FileError::system(errno);
      return made;
    }
  }
  made.error = FileError::system(EEXIST);
  return made;
}

Naming give_name(const FileHandle& parent, const FileHandle& file, const std::string& temporary,
                 const std::string& name) {
  const int dir = descriptor(parent);
  Naming naming;
  if (!name_denotes(dir, temporary, descriptor(file))) {
    naming.error = FileError::system(ENOENT);
    return naming;
  }
  if (::renameat2(dir, temporary.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) return naming;
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    // A file system without the no-replace rename: a second name made only
    // where none is, then the temporary one taken away.
    if (::linkat(dir, temporary.c_str(), dir, name.c_str(), 0) == 0) {
      ::unlinkat(dir, temporary.c_str(), 0);
      return naming;
    }
    error = errno;
  }
  if (error == EEXIST) {
    naming.taken = true;
  } else {
    naming.error = FileError::system(error);
  }
  return naming;
}

bool remove_temporary(const FileHandle& parent, FileHandle& file, const std::string& name) {
  const int dir = descriptor(parent);
  // POSIX removes a file by its name only: through the folder, and only while
  // the name still denotes the file this run made.
  const bool removed =
      name_denotes(dir, name, descriptor(file)) && ::unlinkat(dir, name.c_str(), 0) == 0;
  file.reset();
  return removed;
}

MaybeFileError write_all(const FileHandle& file, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(descriptor(file), p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FileError::system(errno);
    }
    if (n == 0) return FileError{FileError::Kind::kSystem, "failed to write whole buffer", {}};
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

}  // namespace platform::detail
