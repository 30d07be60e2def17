// The parts of the target tree that are the same on every platform: which
// folder each name is opened from, and the new files' temporaries.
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
  return detail::write_all(handle_, data, size);
}

MaybeFileError NewFileWriter::write_all(const void* data, std::size_t size) {
  return detail::write_all(handle_, data, size);
}

MaybeFileError NewFileWriter::place(bool* existed) {
  const detail::Naming naming = detail::give_name(*folder_, handle_, temporary_name_, final_name_);
  *existed = naming.taken;
  if (naming.error) return naming.error;
  if (naming.taken) {
    // Another installation finished the same file first: its copy stays.
    discard();
    return std::nullopt;
  }
  temporary_name_.clear();
  return std::nullopt;
}

bool NewFileWriter::discard() {
  if (!handle_.valid() || temporary_name_.empty()) return true;
  const bool removed = detail::remove_temporary(*folder_, handle_, temporary_name_);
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
  std::vector<std::string> names;
  if (!relative.empty()) {
    if (auto error = detail::names_below(folder_, relative, &names)) return error;
  }
  const FileHandle* folder;
  return open_below(names, &folder);
}

MaybeFileError TargetTree::open_target(const FileHandle** folder) {
  if (const auto found = folders_.find(""); found != folders_.end()) {
    *folder = found->second;
    return std::nullopt;
  }
  std::string start;
  std::vector<std::string> names;
  if (auto error = detail::walk_of(folder_, &start, &names)) return error;
  // A folder this user may not open is passed through, as a path-based open
  // would: `pending` then holds its name and the next ones, opened from
  // `from` in one step once a folder opens.
  const FileHandle* from = nullptr;
  std::string pending;
  // A relative walk starts from the current folder, which messages do not name.
  std::string path = start == "." ? "" : start;
  for (std::size_t i = 0; i <= names.size(); ++i) {
    const std::string& name = i == 0 ? start : names[i - 1];
    pending = pending.empty() ? name : path_join(pending, name);
    if (i > 0) path = path_join(path, name);
    const bool last = i == names.size();
    detail::OpenedFolder opened =
        detail::open_folder(from, pending, i > 0, rule_, !last, path.empty() ? start : path);
    if (opened.error) return opened.error;
    if (opened.passed) continue;
    from = &held_.emplace_back(std::move(opened.handle));
    pending.clear();
  }
  folders_.emplace("", from);
  *folder = from;
  return std::nullopt;
}

MaybeFileError TargetTree::open_below(const std::vector<std::string>& names,
                                      const FileHandle** folder) {
  if (auto error = open_target(folder)) return error;
  std::string key;
  for (const std::string& name : names) {
    if (!key.empty()) key += kPathSeparator;
    key += name;
    if (const auto found = folders_.find(key); found != folders_.end()) {
      *folder = found->second;
      continue;
    }
    detail::OpenedFolder opened =
        detail::open_folder(*folder, name, true, rule_, false, shown(key));
    if (opened.error) return opened.error;
    *folder = &held_.emplace_back(std::move(opened.handle));
    folders_.emplace(key, *folder);
  }
  return std::nullopt;
}

MaybeFileError TargetTree::open_parent(const std::string& relative, const FileHandle** folder,
                                       std::string* name) {
  std::vector<std::string> names;
  if (auto error = detail::names_below(folder_, relative, &names)) return error;
  if (names.empty()) return FileError::system(detail::kInvalidNameCode);
  *name = std::move(names.back());
  names.pop_back();
  return open_below(names, folder);
}

MaybeFileError TargetTree::replace_file(const std::string& relative, FileWriter& file) {
  file.close();
  const FileHandle* folder;
  std::string name;
  if (auto error = open_parent(relative, &folder, &name)) return error;
  return detail::open_file(*folder, name, rule_, shown(relative), &file.handle_);
}

MaybeFileError TargetTree::begin_new_file(const std::string& relative, NewFileWriter& file,
                                          bool* existed) {
  file.discard();
  *existed = false;
  const FileHandle* folder;
  std::string name;
  if (auto error = open_parent(relative, &folder, &name)) return error;
  if (detail::something_at(*folder, name)) {
    *existed = true;
    return std::nullopt;
  }
  const std::string temporary = name + kPartialSuffix;
  detail::Temporary made = detail::create_temporary(*folder, temporary);
  if (made.error) return made.error;
  if (made.busy) {
    // Another installation is writing this very file: it will stand there
    // complete, as an existing one does.
    *existed = true;
    return std::nullopt;
  }
  file.handle_ = std::move(made.handle);
  file.folder_ = folder;
  file.temporary_name_ = temporary;
  file.final_name_ = name;
  file.temporary_ = shown(relative) + kPartialSuffix;
  return std::nullopt;
}

}  // namespace platform
