// Path text rules of both platforms, as pure functions on strings, so that the
// Windows rules can be checked on any machine.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Joins `base` and a relative `name` the way Windows does: a "\" is put
// between them unless `base` is empty, already ends with "\" or "/", or is a
// bare drive such as "D:" (which gives "D:name").
std::string windows_join(std::string_view base, std::string_view name);

// The folder Windows makes for `path`, named so that paths joined to it reach
// it. Windows normalises every path it is given, but a name at the end of a
// path and the same name with more joined after it are not cut alike:
// "C:\KORVEL " makes C:\KORVEL, which "C:\KORVEL \vantorel.exe" would miss.
// So the last name loses every space and period at its end (one left empty
// goes away), unless a separator follows it; every other name loses one
// period at its end and keeps its spaces; ".", ".." and names of three or
// more periods stay. The root (drive, UNC share, "\\.\" device) and the
// separators stay as written; relative and drive-relative forms stay
// relative. Only a path that begins exactly with "\\?\" is taken as it is.
std::string windows_folder_as_created(std::string_view path);

// Length of the root of a volume that the full Windows path `path` begins
// with, its separator included when it has one: "C:\" (3), "\\server\share\",
// "\\?\C:\" and "\\.\C:\" (7), "\\?\UNC\server\share\", "\\?\Volume{...}\". 0
// when the path has none: relative and drive-relative forms, "\" alone, a
// UNC path without its share.
std::size_t windows_volume_root_length(std::string_view path);

// The POSIX join: "/" between them unless `base` is empty or ends with "/".
std::string posix_join(std::string_view base, std::string_view name);

// The path without its last component, by Windows rules ("\" and "/" both
// separate). None for an empty path, a drive root ("D:\"), a bare drive
// ("D:") or a root ("\"). A single relative component has the empty parent.
std::optional<std::string> windows_parent(std::string_view path);

// The same by POSIX rules ("/" separates; "/" has no parent).
std::optional<std::string> posix_parent(std::string_view path);

// The last component by Windows rules, trailing separators ignored; empty
// for a root, a drive root, a bare drive or an empty path.
std::string windows_file_name(std::string_view path);

// The last component by POSIX rules.
std::string posix_file_name(std::string_view path);

}  // namespace platform
