// The file system as the installer needs it: path rules, metadata queries
// that follow links, and the owned handles and error values of the target
// tree (platform/target_tree.h). Paths are std::string: WTF-8 on Windows, raw
// bytes on POSIX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

// The separator this platform puts between path components.
extern const char kPathSeparator;

// Joins a folder and a relative path by this platform's rule (see paths.h).
std::string path_join(std::string_view base, std::string_view name);

// The path without its last component, by this platform's rule: always a
// prefix of `path`; none for an empty path or a root, a bare drive included
// (paths.h).
std::optional<std::string> path_parent(std::string_view path);

// The last component of a path, by this platform's rule (see paths.h).
std::string path_file_name(std::string_view path);

// The folder that creating `path` makes, named so that paths joined to it
// reach it: on Windows `path` without the spaces and periods that Windows
// cuts from its end (windows_folder_as_created in paths.h); on POSIX `path`.
std::string folder_as_created(std::string_view path);

// A name of the existing `path` that fits where Windows takes at most
// MAX_PATH characters (a process's current folder, a shortcut's target and
// working folder): `path` when its full form fits, else its short (8.3) form
// when the volume keeps such names and that fits; none otherwise. On POSIX,
// `path`.
std::optional<std::string> path_within_max_path(const std::string& path);

// Whether `path` names anything, links followed; any failure to tell
// (missing, access denied, broken link) counts as false.
bool exists(const std::string& path);

// Whether `path` names an existing regular file (links followed).
bool is_file(const std::string& path);

// Whether `path` names an existing folder (links followed).
bool is_dir(const std::string& path);

// An open file or folder of the system (a file descriptor on POSIX, a HANDLE
// on Windows), closed when it goes; move-only.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(std::intptr_t value) : value_(value) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept : value_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~FileHandle() { reset(); }

  bool valid() const { return value_ != kNone; }
  std::intptr_t get() const { return value_; }
  std::intptr_t release() {
    const std::intptr_t value = value_;
    value_ = kNone;
    return value;
  }
  // Closes what is held, then holds `value`.
  void reset(std::intptr_t value = kNone);

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t value_ = kNone;
};

// Why making a folder or a file failed. The installation phrases it for the
// user; this layer gives the kind, the system's own text and the place.
struct FileError {
  enum class Kind {
    kSystem,         // the system refused: `text` says why
    kUntrustedLink,  // a link that neither this user nor an administrator made
                     // stands at `where`
    kOtherNames,     // the file also has other names (hard links), which an
                     // elevated installation does not write through
    kRefusedLink,    // a link that Windows refuses to follow for this process
                     // (made by a standard user, met by an elevated process)
                     // stands at `where`
  };
  Kind kind = Kind::kSystem;
  std::string text;   // kSystem: "<system message> (os error N)"
  std::string where;  // kUntrustedLink, kRefusedLink: the link's path

  static FileError system(int code) { return {Kind::kSystem, os_error_text(code), {}}; }
  static FileError untrusted_link(std::string where) {
    return {Kind::kUntrustedLink, {}, std::move(where)};
  }
  static FileError other_names() { return {Kind::kOtherNames, {}, {}}; }
  static FileError refused_link(std::string where) {
    return {Kind::kRefusedLink, {}, std::move(where)};
  }
  bool operator==(const FileError&) const = default;
};

using MaybeFileError = std::optional<FileError>;

// Closes `file` and says whether the system refused the close: some report
// at that moment a write they had accepted (a network share's delayed
// write). The handle is released either way. Any thread may close any file.
MaybeFileError close_file(FileHandle file);

}  // namespace platform
