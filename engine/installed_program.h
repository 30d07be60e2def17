// Where the installed program lives in an installation folder.
#pragma once

#include <string>
#include <string_view>

// The installed program: the folder the installation made for the (already
// trimmed) folder text, platform::folder_as_created, joined with
// "vantorel.exe" by this platform's rule. On Windows a "\" goes between them
// unless the folder ends with "\" or "/" or is a bare drive such as "D:";
// slashes already in the folder stay as they are.
std::string installed_program_path(std::string_view trimmed_folder);
