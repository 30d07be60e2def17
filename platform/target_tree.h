// What an installation makes in its target folder, and the way there.
// Nothing is reached through a path that could lead elsewhere by the time it
// is used: from the root of its volume (the current folder, for a relative
// target on POSIX) each name is opened relative to the open folder before
// it, down to every folder and file below the target. A link on the way (a
// junction, a symbolic link or a mount point on Windows; a symbolic link on
// POSIX) is opened as itself and followed only when this user, an
// administrator, SYSTEM or TrustedInstaller made it (root on POSIX).
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/fs.h"

namespace platform {

// Who runs the installation: what it may write, and how strictly the way to
// the target is walked.
enum class LinkRule {
  // A standard user's: a file that also has other names (hard links) is
  // written in place, and a folder on the way that this user may only pass
  // through is passed through, as a path-based open would.
  kStandardUser,
  // An elevated one (an administrator's full token or SYSTEM on Windows, root
  // on POSIX), which may be sent into a folder a standard user made first: a
  // file with other names is not written, and every folder on the way must be
  // opened and judged.
  kElevated,
};

// This process's rule, decided once.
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

// A new file written under a temporary name beside its own (kPartialSuffix
// added), so that whatever ends the process, the file is at its name complete
// or not at all. Uses its folder's handle, which the TargetTree that made it
// holds: it must not outlive the tree.
class NewFileWriter {
 public:
  NewFileWriter() = default;
  NewFileWriter(NewFileWriter&&) = default;
  NewFileWriter& operator=(NewFileWriter&&) = default;
  ~NewFileWriter() { discard(); }

  MaybeFileError write_all(const void* data, std::size_t size);

  // Gives the complete file its name, replacing nothing: when something came
  // to stand there meanwhile, that stays, the temporary goes and `*existed`
  // is set. The named file stays open until the writer goes or hands it over.
  MaybeFileError place(bool* existed);

  // Once place() has named the file: gives up its handle, to be closed
  // elsewhere (platform::close_file); none before.
  FileHandle hand_over() {
    if (!temporary_name_.empty()) return {};
    return std::move(handle_);
  }

  // Removes the temporary, only while its name still denotes this very file;
  // false when it could not be removed. Harmless when there is none.
  bool discard();

  // The temporary's path, for a message.
  const std::string& temporary() const { return temporary_; }

 private:
  friend class TargetTree;
  FileHandle handle_;
  const FileHandle* folder_ = nullptr;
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
// tree goes; on Windows nobody can rename or delete those opened with a
// right to pass through them meanwhile. One thread at a time uses a tree.
class TargetTree {
 public:
  TargetTree(std::string folder, LinkRule rule);
  TargetTree(const TargetTree&) = delete;
  TargetTree& operator=(const TargetTree&) = delete;

  // Opens the folder `relative`, creating it and its missing ancestors (the
  // target folder's included). Asking again costs nothing.
  MaybeFileError make_folder(const std::string& relative);

  // Opens the file `relative` for writing, creating it or replacing its
  // contents as a whole (on Windows its named streams too). An existing file
  // keeps its hidden and system attributes and its permissions; a read-only
  // one is refused. Its folder must have been made.
  MaybeFileError replace_file(const std::string& relative, FileWriter& file);

  // Begins the new file `relative` if nothing stands at its name, whatever
  // it is (a file, a folder, a link: nothing is written through it), or
  // sets `*existed` and opens nothing; the same while another installation
  // writes that very file. Its folder must have been made.
  MaybeFileError begin_new_file(const std::string& relative, NewFileWriter& file, bool* existed);

 private:
  // The target folder, walked to from the root of its volume the first time.
  MaybeFileError open_target(const FileHandle** folder);
  // The folder that `names` (as the system resolves them) reach below the
  // target, each level opened or made the first time it is asked for.
  MaybeFileError open_below(const std::vector<std::string>& names, const FileHandle** folder);
  // The folder of `relative`, and its last name.
  MaybeFileError open_parent(const std::string& relative, const FileHandle** folder,
                             std::string* name);
  // `relative` as a message shows it.
  std::string shown(const std::string& relative) const;

  std::string folder_;
  LinkRule rule_;
  std::deque<FileHandle> held_;  // every folder opened, once; a deque keeps their places
  // By the names below the target joined with kPathSeparator; "" the target.
  std::unordered_map<std::string, const FileHandle*> folders_;
};

namespace detail {
// The error code of a name the system cannot take.
extern const int kInvalidNameCode;

// The steps of the walk, per platform. A name is one component, or several
// joined by kPathSeparator where the walk passes through folders it could
// not open; `shown` is the path that names it in a refusal.

// Where the walk to `folder` starts and the names it then takes, as the
// system resolves the path (on Windows its full form: "C:\" or
// "\\server\share\", then the names; on POSIX "/" for an absolute path, "."
// for a relative one).
MaybeFileError walk_of(const std::string& folder, std::string* start,
                       std::vector<std::string>* names);

// The names below `folder` that `relative` reaches, as the system resolves
// the joined path; an error when it leads elsewhere.
MaybeFileError names_below(const std::string& folder, const std::string& relative,
                           std::vector<std::string>* names);

// What opening a folder found: its handle, or that it exists but this user
// may not open it (only a standard user's walk to the target, `may_pass` set,
// is told so: it then reaches the next folder by a name through this one), or
// why it failed.
struct OpenedFolder {
  FileHandle handle;
  bool passed = false;
  MaybeFileError error;
};

// Opens the folder `name` in `parent` (with no parent, `name` is the start of
// a walk, or that start joined with the names that follow it), creating it
// when missing and `create` is set; a link there is followed or refused by
// its owner.
OpenedFolder open_folder(const FileHandle* parent, const std::string& name, bool create,
                         LinkRule rule, bool may_pass, const std::string& shown);

// Opens the file `name` in `parent` for writing, as TargetTree::replace_file
// does; a link there is followed or refused by its owner.
MaybeFileError open_file(const FileHandle& parent, const std::string& name, LinkRule rule,
                         const std::string& shown, FileHandle* file);

// Whether anything at all stands at `name` in `parent`, links not followed.
bool something_at(const FileHandle& parent, const std::string& name);

// What creating a new file's temporary found: the file, held so that no
// other installation takes it meanwhile, or that another installation holds
// it now, or why it failed. One left by an earlier run is removed first.
struct Temporary {
  FileHandle handle;
  bool busy = false;
  MaybeFileError error;
};
Temporary create_temporary(const FileHandle& parent, const std::string& name);

// Gives the temporary `temporary` (open as `file`) in `parent` the name
// `name` without replacing anything: `taken` when something stands there.
struct Naming {
  bool taken = false;
  MaybeFileError error;
};
Naming give_name(const FileHandle& parent, const FileHandle& file, const std::string& temporary,
                 const std::string& name);

// Removes the temporary `name` in `parent`, open as `file`, only while the
// name denotes that very file; closes `file`. False when it stays.
bool remove_temporary(const FileHandle& parent, FileHandle& file, const std::string& name);

// Writes all of `data` to `file`.
MaybeFileError write_all(const FileHandle& file, const void* data, std::size_t size);
}  // namespace detail

}  // namespace platform
