// The process environment: one environment variable read as the system holds
// it, and the two standard output streams.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The variable's value exactly as the system holds it (WTF-8 on Windows, raw
// bytes on POSIX): not trimmed, not converted further. None when absent; an
// empty value is present.
std::optional<std::string> environment_variable(const char* name);

// Write UTF-8 (WTF-8) text to standard output / error, unbuffered: a file or
// a pipe gets the bytes as given, a Windows console UTF-16 (WriteConsoleW),
// right whatever its code page. A stream not connected (a windowed program
// started without redirection) drops the text without error.
void write_stdout(std::string_view bytes);
void write_stderr(std::string_view bytes);

}  // namespace platform
