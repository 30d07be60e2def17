// The parts of the target tree that are the same on every platform: which
// handle each name is opened from, and the new files' temporaries.
#include "platform/target_tree.h"

#include <utility>

#include "platform/startup.h"

namespace platform {

const char* const kPartialSuffix = ".korvel-partiel";

LinkRule link_rule_of_this_process() {
  static const LinkRule rule = running_elevated() ? LinkRule::kElevated : LinkRule::kStandardUser;
  return rule;
}

MaybeFileError FileWriter::write_all(const void* data, std::size_t size) {
  return detail::write_all(handle_.get(), data, size);
}

MaybeFileError NewFileWriter::write_all(const void* data, std::size_t size) {
  return detail::write_all(handle_.get(), data, size);
}

MaybeFileError NewFileWriter::place(bool* existed) {
  *existed = false;
  if (auto error = detail::give_name(folder_, handle_, temporary_name_, final_name_, existed)) {
    return error;
  }
  if (*existed) {
    // Another installation finished the same file first: its copy stays.
    discard();
    return std::nullopt;
  }
  temporary_name_.clear();
  return std::nullopt;
}

bool NewFileWriter::discard() {
  if (!handle_.valid() || temporary_name_.empty()) return true;
  const bool removed = detail::remove_temporary(folder_, handle_, temporary_name_);
  handle_.reset();
  temporary_name_.clear();
  return removed;
}

TargetTree::TargetTree(std::string folder, LinkRule rule)
    : folder_(std::move(folder)), rule_(rule) {}

std::string TargetTree::shown(const std::string& relative) const {
  return relative.empty() ? folder_ : path_join(folder_, relative);
}

MaybeFileError TargetTree::make_folder(const std::string& relative) {
  std::intptr_t handle;
  return open_folder(relative, &handle);
}

MaybeFileError TargetTree::open_folder(const std::string& relative, std::intptr_t* handle) {
  if (const auto found = opened_.find(relative); found != opened_.end()) {
    *handle = found->second;
    return std::nullopt;
  }
  if (relative.empty()) {
    // The target itself, from the root of its volume: every folder on the
    // way is judged as those below it are, and the missing ones are made.
    std::string start;
    std::vector<std::string> names;
    if (auto error = detail::walk_of(folder_, &start, &names)) return error;
    FileHandle current;
    if (auto error = detail::open_start(start, &current)) return error;
    // A relative walk starts from the current folder, which its paths do
    // not name.
    std::string path = start == "." ? "" : start;
    for (const std::string& name : names) {
      path = path_join(path, name);
      FileHandle next;
      if (auto error = detail::open_child_folder(current.get(), name, true, path, &next)) {
        return error;
      }
      // Each folder on the way stays open while the installation runs, so
      // that on Windows none of them can be renamed under it.
      handles_.push_back(std::move(current));
      current = std::move(next);
    }
    *handle = current.get();
    handles_.push_back(std::move(current));
    opened_.emplace(relative, *handle);
    return std::nullopt;
  }
  std::vector<std::string> names;
  if (auto error = detail::names_below(folder_, relative, &names)) return error;
  // Each step is remembered under the names that lead to it, joined by the
  // separator, so that the next folder of the same branch starts from there.
  std::intptr_t parent;
  if (auto error = open_folder("", &parent)) return error;
  std::string key;
  for (const std::string& name : names) {
    if (!key.empty()) key += kPathSeparator;
    key += name;
    if (const auto found = opened_.find(key); found != opened_.end()) {
      parent = found->second;
      continue;
    }
    FileHandle child;
    if (auto error = detail::open_child_folder(parent, name, true, shown(key), &child)) {
      return error;
    }
    parent = child.get();
    handles_.push_back(std::move(child));
    opened_.emplace(key, parent);
  }
  // The name as asked may differ from the names as resolved (Windows drops
  // what ends a name): both lead to the same handle.
  opened_.emplace(relative, parent);
  *handle = parent;
  return std::nullopt;
}

MaybeFileError TargetTree::open_parent(const std::string& relative, std::intptr_t* parent,
                                       std::string* name) {
  std::vector<std::string> names;
  if (auto error = detail::names_below(folder_, relative, &names)) return error;
  if (names.empty()) return FileError::system(detail::kInvalidNameCode);
  *name = names.back();
  names.pop_back();
  std::string parent_relative;
  for (const std::string& each : names) {
    if (!parent_relative.empty()) parent_relative += kPathSeparator;
    parent_relative += each;
  }
  return open_folder(parent_relative, parent);
}

MaybeFileError TargetTree::replace_file(const std::string& relative, FileWriter& file) {
  file.close();
  std::intptr_t parent;
  std::string name;
  if (auto error = open_parent(relative, &parent, &name)) return error;
  return detail::open_child_file(parent, name, rule_, shown(relative), &file.handle_);
}

MaybeFileError TargetTree::begin_new_file(const std::string& relative, NewFileWriter& file,
                                          bool* existed) {
  file.discard();
  *existed = false;
  std::intptr_t parent;
  std::string name;
  if (auto error = open_parent(relative, &parent, &name)) return error;
  bool there = false;
  if (auto error = detail::something_at(parent, name, &there)) return error;
  if (there) {
    *existed = true;
    return std::nullopt;
  }
  const std::string temporary = name + kPartialSuffix;
  bool busy = false;
  if (auto error = detail::create_temporary(parent, temporary, &file.handle_, &busy)) return error;
  if (busy) {
    // Another installation is writing this very file: it will stand there
    // complete, as an existing one does.
    *existed = true;
    return std::nullopt;
  }
  file.folder_ = parent;
  file.temporary_name_ = temporary;
  file.final_name_ = name;
  file.temporary_ = shown(relative) + kPartialSuffix;
  return std::nullopt;
}

}  // namespace platform
