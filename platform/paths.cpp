#include "platform/paths.h"

namespace platform {
namespace {

bool is_win_sep(char c) { return c == '\\' || c == '/'; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Length of the root of a Windows path: "C:\" (3), "C:" (2), "\" (1),
// "\\server\share\" (up to the share's end), "\\?\C:\" and the like, or 0.
size_t windows_root_length(std::string_view p) {
  if (p.size() >= 2 && is_win_sep(p[0]) && is_win_sep(p[1])) {
    // Verbatim or device prefix: \\?\ or \\.\ followed by a drive.
    if (p.size() >= 4 && (p[2] == '?' || p[2] == '.') && is_win_sep(p[3])) {
      std::string_view rest = p.substr(4);
      if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == ':') {
        return 4 + ((rest.size() >= 3 && is_win_sep(rest[2])) ? 3 : 2);
      }
      return 4;
    }
    // UNC: \\server\share
    size_t i = 2;
    for (int part = 0; part < 2; ++part) {
      while (i < p.size() && !is_win_sep(p[i])) ++i;
      if (part == 0 && i < p.size()) ++i;
    }
    if (i < p.size()) ++i;  // the separator after the share
    return i;
  }
  if (p.size() >= 2 && is_ascii_letter(p[0]) && p[1] == ':') {
    return (p.size() >= 3 && is_win_sep(p[2])) ? 3 : 2;
  }
  if (!p.empty() && is_win_sep(p[0])) return 1;
  return 0;
}

template <typename IsSep>
std::optional<std::string> parent_after_root(std::string_view p, size_t root, IsSep is_sep) {
  size_t end = p.size();
  while (end > root && is_sep(p[end - 1])) --end;
  if (end == root) return std::nullopt;  // nothing but a root
  size_t cut = end;
  while (cut > root && !is_sep(p[cut - 1])) --cut;
  while (cut > root && is_sep(p[cut - 1])) --cut;  // "a\\b" -> "a"
  return std::string(p.substr(0, cut));
}

template <typename IsSep>
std::string name_after_root(std::string_view p, size_t root, IsSep is_sep) {
  size_t end = p.size();
  while (end > root && is_sep(p[end - 1])) --end;
  size_t start = end;
  while (start > root && !is_sep(p[start - 1])) --start;
  return std::string(p.substr(start, end - start));
}

}  // namespace

std::size_t windows_volume_root_length(std::string_view p) {
  const auto is_drive = [](std::string_view s) {
    return s.size() >= 3 && is_ascii_letter(s[0]) && s[1] == ':' && is_win_sep(s[2]);
  };
  // "server\share" and the separator after it, from `from`; 0 without both.
  const auto share_end = [&p](std::size_t from) -> std::size_t {
    std::size_t i = from;
    while (i < p.size() && !is_win_sep(p[i])) ++i;
    if (i == from || i == p.size()) return 0;
    const std::size_t share = ++i;
    while (i < p.size() && !is_win_sep(p[i])) ++i;
    if (i == share) return 0;
    return i < p.size() ? i + 1 : i;
  };
  if (is_drive(p)) return 3;
  if (p.size() < 3 || !is_win_sep(p[0]) || !is_win_sep(p[1])) return 0;
  if (p.size() >= 4 && (p[2] == '?' || p[2] == '.') && is_win_sep(p[3])) {
    const std::string_view rest = p.substr(4);
    if (is_drive(rest)) return 7;
    if (rest.size() >= 4 && (rest[0] == 'U' || rest[0] == 'u') &&
        (rest[1] == 'N' || rest[1] == 'n') && (rest[2] == 'C' || rest[2] == 'c') &&
        is_win_sep(rest[3])) {
      return share_end(8);
    }
    // A device or a volume by its name: "\\?\Volume{...}\".
    std::size_t i = 4;
    while (i < p.size() && !is_win_sep(p[i])) ++i;
    if (i == 4) return 0;
    return i < p.size() ? i + 1 : i;
  }
  return share_end(2);
}

std::string windows_join(std::string_view base, std::string_view name) {
  std::string out(base);
  const bool bare_drive = base.size() == 2 && is_ascii_letter(base[0]) && base[1] == ':';
  if (!base.empty() && !is_win_sep(base.back()) && !bare_drive) out += '\\';
  out += name;
  return out;
}

std::string windows_folder_as_created(std::string_view path) {
  // Only these four characters, exactly, turn normalisation off ("Naming
  // Files, Paths, and Namespaces").
  if (path.substr(0, 4) == "\\\\?\\") return std::string(path);
  const size_t root = windows_root_length(path);
  std::string out(path.substr(0, root));
  size_t i = root;
  while (i < path.size()) {
    size_t end = i;
    while (end < path.size() && !is_win_sep(path[end])) ++end;
    size_t next = end;
    while (next < path.size() && is_win_sep(path[next])) ++next;
    std::string_view name = path.substr(i, end - i);
    const bool only_dots = name.find_first_not_of('.') == std::string_view::npos;
    if (end < path.size()) {
      // "." and ".." are left for the system to resolve; "..." is a name.
      if (!only_dots && name.back() == '.') name.remove_suffix(1);
    } else if (name != "." && name != "..") {
      while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.remove_suffix(1);
    }
    out += name;
    out += path.substr(end, next - end);
    i = next;
  }
  return out;
}

std::string posix_join(std::string_view base, std::string_view name) {
  std::string out(base);
  if (!base.empty() && base.back() != '/') out += '/';
  out += name;
  return out;
}

std::optional<std::string> windows_parent(std::string_view path) {
  if (path.empty()) return std::nullopt;
  return parent_after_root(path, windows_root_length(path), is_win_sep);
}

std::optional<std::string> posix_parent(std::string_view path) {
  if (path.empty()) return std::nullopt;
  return parent_after_root(path, path[0] == '/' ? 1 : 0, [](char c) { return c == '/'; });
}

std::string windows_file_name(std::string_view path) {
  return name_after_root(path, windows_root_length(path), is_win_sep);
}

std::string posix_file_name(std::string_view path) {
  return name_after_root(path, !path.empty() && path[0] == '/' ? 1 : 0,
                         [](char c) { return c == '/'; });
}

}  // namespace platform
