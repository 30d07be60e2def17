// Windows command lines that CommandLineToArgvW and the C runtime (which
// agree on these rules) split back into exactly the arguments given; pure
// text, so they are checked on any machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One argument as a command line must hold it: as it is when it is not empty
// and holds no space, tab or double quote; otherwise between double quotes,
// each double quote inside preceded by a backslash, and each run of
// backslashes doubled where a double quote (inner or closing) follows it.
std::string windows_quote_argument(std::string_view arg);

// The program, always between double quotes (its name is read without
// backslash escapes, and a Windows path holds no double quote), then each
// argument quoted as above, separated by single spaces.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

}  // namespace platform
