// What the process settles before it does anything else, in both run modes.
#pragma once

namespace platform {

// Windows: from here on, DLLs loaded by name (by the process or the system
// DLLs in it) come from the system folder only, never from the installer's
// folder (often a downloads folder) or the current one; a critical error (a
// drive with no medium, a network drive gone) shows no box but fails the call,
// whose error reaches the message, and programs started later inherit that
// error mode, except the launched KORVEL (process.h). Run elevated, the
// process no longer follows junctions that standard users made, where the
// running Windows offers that. Nothing on POSIX.
void prepare_process();

// Whether the process runs elevated: an administrator's full token or SYSTEM
// (what deployment tools run as) on Windows, root on POSIX.
bool running_elevated();

}  // namespace platform
