// The last words of a process that crashes: one line on standard output and
// a plain exit status, never a box that waits for somebody at the screen.
#pragma once

#include <string_view>

namespace platform {

// From here on, a crash of the process ends it with status 1 after one line
// on standard output: `prefix`, then what happened, then a line break. A
// crash is an exception or signal that nothing handles (an invalid memory
// access, a stack overflow, a page of the program that can no longer be read
// back), std::terminate or abort. What happened is named the system's way:
// "exception 0xC0000005 (EXCEPTION_ACCESS_VIOLATION)" on Windows,
// "signal 11 (SIGSEGV)" on POSIX, "std::terminate", "abort".
//
// The line is made and written without allocating or taking a lock, and
// reaches a console the way platform::write_stdout does. On Windows the
// system shows no error box and starts no error report for this process and
// the programs it starts. Call once, from the thread whose stack overflow
// must still be reported (the main thread), before the work it guards;
// `prefix` is copied (up to 255 bytes).
void end_crashes_with_line(std::string_view prefix);

}  // namespace platform
