// The last words of a crashing process: one line and a plain exit status,
// never a box that waits for somebody at the screen.
#pragma once

#include <string_view>

namespace platform {

// From here on, a crash (an exception or signal nothing handles, such as an
// invalid access, a stack overflow or a page of the program that can no
// longer be read back; std::terminate; abort) ends the process with status 1
// after one line on standard output: `prefix`, then what happened named the
// system's way ("exception 0xC0000005 (EXCEPTION_ACCESS_VIOLATION)",
// "signal 11 (SIGSEGV)", "std::terminate", "abort"). The line is written
// without allocating or locking, to a console as write_stdout does; on
// Windows no error box or error report follows, for this process and the
// programs it starts. Call once, from the main thread (whose stack overflow
// must still be reported), before the work it guards; `prefix` is copied, up
// to 255 bytes.
void end_crashes_with_line(std::string_view prefix);

}  // namespace platform
