// The Windows command line of a new process, built from a program and its
// arguments so that the receiving program's parser (CommandLineToArgvW and
// the C runtime, which agree on these rules) gives back exactly the same
// arguments. Pure text rules, so they are checked on any machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One argument as it must appear on a Windows command line. Left as it is
// when it is not empty and holds no space, tab or double quote. Otherwise it
// is put between double quotes, each double quote inside is preceded by a
// backslash, and a run of backslashes is doubled when a double quote follows
// it (an escaped one, or the closing one at the end); other backslashes stay
// single.
std::string windows_quote_argument(std::string_view arg);

// The full command line: the program, always between double quotes (the
// parser reads the program name without backslash escapes, and a Windows
// path cannot hold a double quote), then each argument quoted as above,
// separated by single spaces.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

}  // namespace platform
