// Where the installed program lives in an installation folder.
#pragma once

#include <string>
#include <string_view>

// The installed program's path for the (already trimmed) folder text:
// "vantorel.exe" joined by this platform's rule to the folder the
// installation makes for it (platform::folder_as_created). On Windows a "\"
// goes between them unless the folder ends with "\" or "/" or is a bare
// drive such as "D:"; the folder's own slashes stay.
std::string installed_program_path(std::string_view trimmed_folder);
