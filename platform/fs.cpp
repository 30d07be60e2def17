// The parts of the file system service that are the same on every platform.
#include "platform/fs.h"

#include "platform/startup.h"

#include <utility>
#include <vector>

namespace platform {

MaybeError create_dir_all(const std::string& path) {
  // Walks up to the first folder that exists or can be made, then makes the
  // missing ones on the way back down. A loop, not a call per level: a target
  // thousands of folders deep must end with its error, not overflow the
  // stack. Each parent is a prefix of the path, so only lengths are kept.
  std::vector<std::size_t> missing;  // deepest first
  std::string current = path;
  for (;;) {
    if (current.empty()) break;  // the current folder: nothing to create
    const int err = detail::make_dir(current);
    if (err == 0 || is_dir(current)) break;
    if (!detail::is_not_found(err)) return os_error_text(err);
    auto parent = path_parent(current);
    if (!parent) return os_error_text(err);
    missing.push_back(current.size());
    current = std::move(*parent);
  }
  for (auto length = missing.rbegin(); length != missing.rend(); ++length) {
    const std::string folder = path.substr(0, *length);
    const int err = detail::make_dir(folder);
    if (err != 0 && !is_dir(folder)) return os_error_text(err);
  }
  return std::nullopt;
}

FileWriter::FileWriter(FileWriter&& other) noexcept
    : handle_(other.handle_), created_(std::move(other.created_)) {
  other.handle_ = -1;
}

FileWriter& FileWriter::operator=(FileWriter&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    created_ = std::move(other.created_);
    other.handle_ = -1;
  }
  return *this;
}

FileWriter::~FileWriter() { close(); }

LinkRule link_rule_of_this_process() {
  static const LinkRule rule = running_elevated() ? LinkRule::kRefuse : LinkRule::kFollow;
  return rule;
}

const char* const kLinkFoundReason =
    "un lien (jonction ou lien symbolique) se trouve à cet endroit ; une installation avec les "
    "droits d'administrateur ne passe pas par un lien";
const char* const kOtherNamesReason =
    "ce fichier porte aussi d'autres noms (liens physiques) ; une installation avec les droits "
    "d'administrateur ne l'écrit pas";

TargetTree::TargetTree(std::string folder, LinkRule rule)
    : folder_(std::move(folder)), rule_(rule) {}

TargetTree::~TargetTree() {
  for (const std::intptr_t handle : handles_) detail::close_handle(handle);
}

MaybeError TargetTree::make_folder(const std::string& relative) {
  if (rule_ == LinkRule::kRefuse) {
    std::intptr_t handle;
    return open_folder(relative, &handle);
  }
  if (made_.contains(relative)) return std::nullopt;
  const std::string path = relative.empty() ? folder_ : path_join(folder_, relative);
  if (auto error = create_dir_all(path)) return error;
  made_.insert(relative);
  return std::nullopt;
}

MaybeError TargetTree::open_folder(const std::string& relative, std::intptr_t* handle) {
  if (const auto found = opened_.find(relative); found != opened_.end()) {
    *handle = found->second;
    return std::nullopt;
  }
  if (relative.empty()) {
    // The folder itself may be a link: it is made and opened as named.
    if (auto error = create_dir_all(folder_)) return error;
    if (auto error = detail::open_root(root(), handle)) return error;
    handles_.push_back(*handle);
    opened_.emplace(relative, *handle);
    return std::nullopt;
  }
  std::vector<std::string> names;
  if (auto error = detail::names_below(root(), relative, &names)) return error;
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
    std::intptr_t child;
    if (auto error = detail::open_child_folder(parent, name, &child)) return error;
    handles_.push_back(child);
    opened_.emplace(key, child);
    parent = child;
  }
  // The name as asked may differ from the names as resolved (Windows drops
  // what ends a name): both lead to the same handle.
  opened_.emplace(relative, parent);
  *handle = parent;
  return std::nullopt;
}

MaybeError TargetTree::open_parent(const std::string& relative, std::intptr_t* parent,
                                   std::string* name) {
  std::vector<std::string> names;
  if (auto error = detail::names_below(root(), relative, &names)) return error;
  if (names.empty()) return os_error_text(detail::kInvalidNameCode);
  *name = names.back();
  names.pop_back();
  std::string parent_relative;
  for (const std::string& each : names) {
    if (!parent_relative.empty()) parent_relative += kPathSeparator;
    parent_relative += each;
  }
  return open_folder(parent_relative, parent);
}

MaybeError TargetTree::create_file(const std::string& relative, FileWriter& file) {
  if (rule_ == LinkRule::kFollow) return file.create(path_join(folder_, relative));
  file.close();
  std::intptr_t parent;
  std::string name;
  if (auto error = open_parent(relative, &parent, &name)) return error;
  bool existed = false;
  return detail::open_child_file(parent, name, false, &file.handle_, &existed);
}

MaybeError TargetTree::create_new_file(const std::string& relative, FileWriter& file,
                                       bool* existed) {
  const std::string path = path_join(folder_, relative);
  if (rule_ == LinkRule::kFollow) return file.create_new(path, existed);
  file.close();
  *existed = false;
  std::intptr_t parent;
  std::string name;
  if (auto error = open_parent(relative, &parent, &name)) return error;
  if (auto error = detail::open_child_file(parent, name, true, &file.handle_, existed)) {
    return error;
  }
  if (file.handle_ != -1) file.created_ = path;
  return std::nullopt;
}

}  // namespace platform
