// What an installation makes in its target folder, and the way there.
//
// Nothing is reached through a path string that could lead elsewhere by the
// time it is used: the target is opened from the root of its volume (or from
// the current folder, for a relative target on POSIX) one name at a time,
// each relative to the open handle of the folder before it, and so is every
// folder and file below it. A link met anywhere on that way (a junction, a
// symbolic link or a mount point on Windows; a symbolic link on POSIX) is
// opened as itself and judged by its owner: it is followed when this user,
// an administrator, SYSTEM or TrustedInstaller made it (root on POSIX),
// otherwise refused. A link is followed from its own handle, never by a path
// looked up again later; a folder that is missing is created relative to its
// parent's handle and used through the handle it was created with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/fs.h"

namespace platform {

// What an installation writes in place, besides the rule on links (above),
// which is the same for every installation.
enum class LinkRule {
  // A standard user's installation: a file that also has other names (hard
  // links) is written in place; its names are the user's own business.
  kStandardUser,
  // An elevated one (an administrator's full token or SYSTEM on Windows,
  // root on POSIX), which may be sent into a folder that a standard user made
  // first: a file with other names is not written, since a file of anybody's
  // elsewhere would change with it.
  kElevated,
};

// kElevated when this process runs elevated, kStandardUser otherwise;
// decided once per process.
LinkRule link_rule_of_this_process();

// A file of the target opened for writing, closed when it goes.
class FileWriter {
 public:
  // Writes all `size` bytes, or fails; a write that accepts no byte fails
  // with "failed to write whole buffer".
  MaybeFileError write_all(const void* data, std::size_t size);
  // Closes the file now; harmless when it is not open.
  void close() { handle_.reset(); }
  // Gives up the file's handle, for it to be closed elsewhere
  // (platform::close_file); none when it is not open.
  FileHandle hand_over() { return std::move(handle_); }

 private:
  friend class TargetTree;
  FileHandle handle_;
};

// A new file being written under a temporary name beside the name it is to
// have (kPartialSuffix added), so that whatever ends the process, the file
// is at its name complete or not at all. Refers to its folder's handle,
// which the TargetTree that made it holds: it must not outlive the tree.
class NewFileWriter {
 public:
  NewFileWriter() = default;
  NewFileWriter(NewFileWriter&&) = default;
  NewFileWriter& operator=(NewFileWriter&&) = default;
  ~NewFileWriter() { discard(); }

  MaybeFileError write_all(const void* data, std::size_t size);

  // Gives the complete file its name, without replacing anything: when
  // something came to stand at the name meanwhile, that stays, the
  // temporary goes and `*existed` is set. The named file stays open until
  // the writer goes or hands it over.
  MaybeFileError place(bool* existed);

  // Once place() has named the file: gives up its handle, for it to be
  // closed elsewhere (platform::close_file). None before, or when nothing
  // was placed.
  FileHandle hand_over() {
    if (!temporary_name_.empty()) return {};
    return std::move(handle_);
  }

  // Removes the temporary, through the folder's handle and only while its
  // name still denotes this very file; false when it could not be removed.
  // Harmless when there is nothing to remove.
  bool discard();

  // The temporary's path (the tree's folder joined with its name below it),
  // for a message.
  const std::string& temporary() const { return temporary_; }

 private:
  friend class TargetTree;
  FileHandle handle_;
  std::intptr_t folder_ = -1;   // the tree's handle of the file's folder
  std::string temporary_name_;  // in the folder
  std::string final_name_;      // in the folder
  std::string temporary_;       // its path
};

// The suffix of a new file's temporary name. A file of that name left by an
// earlier run that ended in the middle of it is the installer's own and is
// replaced.
extern const char* const kPartialSuffix;

// The target folder of one installation and what is made below it. Names are
// relative to the folder, their components separated by kPathSeparator; an
// empty name is the folder itself. The folders opened stay open until the
// tree goes, and on Windows nobody can rename or delete them meanwhile.
class TargetTree {
 public:
  TargetTree(std::string folder, LinkRule rule);
  TargetTree(const TargetTree&) = delete;
  TargetTree& operator=(const TargetTree&) = delete;

  // Opens the folder `relative`, creating it and its missing ancestors (the
  // target folder's ones included). Asking again costs nothing.
  MaybeFileError make_folder(const std::string& relative);

  // Opens the file `relative` for writing, creating it or replacing its
  // contents as a whole (on Windows its named streams too). An existing file
  // keeps its hidden and system attributes and its permissions; a read-only
  // one is refused. Its folder must have been made.
  MaybeFileError replace_file(const std::string& relative, FileWriter& file);

  // Begins the new file `relative` if nothing stands at its name, whatever
  // it is (a file, a folder, a link: nothing is written through it);
  // otherwise sets `*existed` and opens nothing. Also sets `*existed`, and
  // opens nothing, while another installation is writing that very file.
  // Its folder must have been made.
  MaybeFileError begin_new_file(const std::string& relative, NewFileWriter& file, bool* existed);

 private:
  // The handle of the folder `relative`, opened as needed.
  MaybeFileError open_folder(const std::string& relative, std::intptr_t* handle);
  // The handle of the folder of `relative` and its last name.
  MaybeFileError open_parent(const std::string& relative, std::intptr_t* parent, std::string* name);
  // `relative` as a messages shows it.
  std::string shown(const std::string& relative) const;

  std::string folder_;
  LinkRule rule_;
  std::unordered_map<std::string, std::intptr_t> opened_;  // "" the folder itself
  std::vector<FileHandle> handles_;                        // each once
};

namespace detail {
// The error code of a name the system cannot take.
extern const int kInvalidNameCode;

// The steps of the walk, per platform. Every name is one component; `shown`
// is the path that names it in a refusal.

// Where the walk to `folder` starts and the names it then takes, as the
// system resolves the path (on Windows its full form: "C:\", "\\server\share\"
// and the like, then the names; on POSIX "/" for an absolute path, "." for a
// relative one).
MaybeFileError walk_of(const std::string& folder, std::string* start,
                       std::vector<std::string>* names);
// Opens the start of a walk.
MaybeFileError open_start(const std::string& start, FileHandle* handle);
// The names below `folder` that `relative` reaches, as the system resolves
// the joined path; an error when it leads elsewhere.
MaybeFileError names_below(const std::string& folder, const std::string& relative,
                           std::vector<std::string>* names);
// Opens the folder `name` in `parent`, creating it when missing and `create`
// is set; a link there is followed or refused by its owner.
MaybeFileError open_child_folder(std::intptr_t parent, const std::string& name, bool create,
                                 const std::string& shown, FileHandle* handle);
// Opens the file `name` in `parent` for writing as TargetTree::replace_file
// does; a link there is followed or refused by its owner.
MaybeFileError open_child_file(std::intptr_t parent, const std::string& name, LinkRule rule,
                               const std::string& shown, FileHandle* handle);
// Whether anything at all stands at `name` in `parent`, links not followed.
MaybeFileError something_at(std::intptr_t parent, const std::string& name, bool* there);
// Creates the temporary file `name` in `parent` for a new file, held so that
// no other installation takes it meanwhile; one of an earlier run is removed
// first. `*busy` when another installation holds it now.
MaybeFileError create_temporary(std::intptr_t parent, const std::string& name, FileHandle* handle,
                                bool* busy);
// Gives the temporary `temporary` (open as `file`) in `parent` the name
// `name` without replacing anything; `*existed` when something stands there.
MaybeFileError give_name(std::intptr_t parent, const FileHandle& file, const std::string& temporary,
                         const std::string& name, bool* existed);
// Removes the temporary `name` in `parent`, open as `file`, only while the
// name denotes that very file; closes `file`. False when it stays.
bool remove_temporary(std::intptr_t parent, FileHandle& file, const std::string& name);
// Writes all of `data` to `handle`.
MaybeFileError write_all(std::intptr_t handle, const void* data, std::size_t size);
}  // namespace detail

}  // namespace platform
