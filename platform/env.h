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

// Write UTF-8 (WTF-8) text to standard output / standard error, unbuffered.
// A file or a pipe receives the bytes exactly as given. On Windows, a
// console receives the text as UTF-16 (WriteConsoleW), so that it reads
// right whatever the console's code page. When the stream is not connected
// (a windowed program started without redirection) the text is dropped
// without error.
void write_stdout(std::string_view bytes);
void write_stderr(std::string_view bytes);

}  // namespace platform
