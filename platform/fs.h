// The file system as the installer needs it: folders created with their
// ancestors, metadata queries that follow links, files created or truncated
// and written sequentially.
//
// Paths are std::string (WTF-8 on Windows, raw bytes on POSIX). Every error is
// returned as its ready-made text, "<system message> (os error <code>)"
// (platform/error.h).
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
// prefix of `path`.
std::optional<std::string> path_parent(std::string_view path);

// The last component of a path, by this platform's rule.
std::string path_file_name(std::string_view path);

// The folder that create_dir_all(path) makes, named so that paths joined to
// it reach it: on Windows, which drops the spaces and periods that end a path
// (see windows_folder_as_created in paths.h), `path` cut as Windows cuts it;
// on POSIX, which keeps such names, `path` itself.
std::string folder_as_created(std::string_view path);

// A name of the existing `path` no longer than what still takes at most
// MAX_PATH characters on Windows (a process's current folder, a shortcut's
// target and working folder): `path` itself when its full form is short
// enough, otherwise its short (8.3) form when the volume keeps such names and
// that is short enough; none otherwise. On POSIX, `path`.
std::optional<std::string> path_within_max_path(const std::string& path);

// Creates `path` and every missing ancestor. An existing folder is success,
// and so is an empty path (there is nothing to create).
MaybeError create_dir_all(const std::string& path);

// Whether a query of the path's metadata succeeds, links being followed.
// Any failure (missing, access denied, broken link) counts as false.
bool exists(const std::string& path);

// Whether `path` names an existing regular file (links followed).
bool is_file(const std::string& path);

// Whether `path` names an existing folder (links followed).
bool is_dir(const std::string& path);

// Removes a file; false when it could not be removed.
bool remove_file(const std::string& path);

// A file opened for writing, closed at destruction. Other processes may go on
// reading, writing or deleting the file while it is open.
class FileWriter {
 public:
  FileWriter() = default;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  FileWriter(FileWriter&& other) noexcept;
  FileWriter& operator=(FileWriter&& other) noexcept;
  ~FileWriter();

  // Opens `path`, creating the file or replacing an existing one's contents
  // as a whole (on Windows its named streams too). An existing file keeps
  // its hidden and system attributes and its permissions; a read-only one is
  // refused.
  MaybeError create(const std::string& path);

  // Opens `path` only if nothing is there yet, creating the file; something
  // already at `path` (a file, a folder, a link) is not opened and sets
  // `*existed`, without an error. One check and one creation by the system,
  // so two installations at once never both create one file.
  MaybeError create_new(const std::string& path, bool* existed);

  // Removes the file this writer made with create_new and closes it: never
  // a file that something else put at that path in the meantime. False when
  // the file could not be removed.
  bool discard();

  // Writes all `size` bytes, or fails; a write that accepts no byte fails
  // with "failed to write whole buffer".
  MaybeError write_all(const void* data, std::size_t size);

  // Closes the file now; harmless when it is not open.
  void close();

 private:
  std::intptr_t handle_ = -1;
  std::string created_;  // the path create_new made, for discard()
};

namespace detail {
// The one-folder step of create_dir_all, per platform: 0 or the error code.
int make_dir(const std::string& path);
// Whether an error code of make_dir means a missing parent.
bool is_not_found(int code);
}  // namespace detail

}  // namespace platform
