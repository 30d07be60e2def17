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
#include <unordered_map>
#include <unordered_set>
#include <vector>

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
  friend class TargetTree;
  std::intptr_t handle_ = -1;
  std::string created_;  // the path create_new made, for discard()
};

// How an installation treats the links that stand below its target folder.
enum class LinkRule {
  // Links are followed: they are the user's own (a symbols folder pointed at
  // a shared library of symbols keeps working).
  kFollow,
  // Nothing is created, written or deleted through a link (a junction, a
  // mount point, any reparse point on Windows; a symbolic link on POSIX), and
  // a file that has other names (hard links) is not written in place.
  kRefuse,
};

// kRefuse when this process runs elevated: an administrator's full token or
// SYSTEM on Windows, root on POSIX. Such an installation may be sent into a
// folder that a standard user made first and filled with links leading
// anywhere. Decided once per process.
LinkRule link_rule_of_this_process();

// The reasons kRefuse gives, after the path, in the installation's messages.
extern const char* const kLinkFoundReason;
extern const char* const kOtherNamesReason;

// What an installation makes below its target folder: folders, and files
// created or replaced. Names are relative to the folder, their components
// separated by kPathSeparator; an empty name is the folder itself. The folder
// itself, as given, may be a link.
//
// With LinkRule::kFollow, each path is the folder joined with the name, used
// as the functions above use it. With LinkRule::kRefuse, the folder is opened
// once and every name below it is opened relative to its parent's handle,
// asking for the link itself rather than what it leads to, and judged on what
// that handle is: no time passes between the check and the use. The folders
// so opened stay open until the tree goes, and others cannot rename or
// delete them meanwhile.
class TargetTree {
 public:
  TargetTree(std::string folder, LinkRule rule);
  TargetTree(const TargetTree&) = delete;
  TargetTree& operator=(const TargetTree&) = delete;
  ~TargetTree();

  // Creates the folder `relative` with its missing ancestors (create_dir_all
  // below the folder). Remembers what it made: asking again costs nothing.
  MaybeError make_folder(const std::string& relative);

  // Opens `relative` into `file` as FileWriter::create does; its folder must
  // have been made.
  MaybeError create_file(const std::string& relative, FileWriter& file);

  // Opens `relative` into `file` as FileWriter::create_new does; its folder
  // must have been made.
  MaybeError create_new_file(const std::string& relative, FileWriter& file, bool* existed);

 private:
  // The open handle of the folder `relative` (kRefuse), made as needed.
  MaybeError open_folder(const std::string& relative, std::intptr_t* handle);
  // The parent folder's handle and the last name of `relative` (kRefuse).
  MaybeError open_parent(const std::string& relative, std::intptr_t* parent, std::string* name);
  // The folder as the kRefuse walk names it: an empty one is the current one.
  std::string root() const { return folder_.empty() ? "." : folder_; }

  std::string folder_;
  LinkRule rule_;
  std::unordered_set<std::string> made_;                   // kFollow
  std::unordered_map<std::string, std::intptr_t> opened_;  // kRefuse, "" the folder
  std::vector<std::intptr_t> handles_;                     // kRefuse, each once
};

namespace detail {
// The one-folder step of create_dir_all, per platform: 0 or the error code.
int make_dir(const std::string& path);
// Whether an error code of make_dir means a missing parent.
bool is_not_found(int code);

// The steps of TargetTree's kRefuse walk, per platform. Handles are file
// descriptors on POSIX, HANDLEs on Windows.
//
// The names below `folder` that `relative` reaches, as the system resolves
// the joined path; an error when it leads elsewhere.
MaybeError names_below(const std::string& folder, const std::string& relative,
                       std::vector<std::string>* names);
// Opens the folder itself, links followed.
MaybeError open_root(const std::string& folder, std::intptr_t* handle);
// Opens, creating it when missing, the folder `name` in `parent`: refused
// (kLinkFoundReason) when what stands there is a link.
MaybeError open_child_folder(std::intptr_t parent, const std::string& name, std::intptr_t* handle);
// Opens the file `name` in `parent` for writing as FileWriter::create
// (`create_new` false) or create_new (true) do, never through a link, and
// never in place over a file with other names.
MaybeError open_child_file(std::intptr_t parent, const std::string& name, bool create_new,
                           std::intptr_t* handle, bool* existed);
void close_handle(std::intptr_t handle);
// The error code of a name the system cannot take.
extern const int kInvalidNameCode;
}  // namespace detail

}  // namespace platform
