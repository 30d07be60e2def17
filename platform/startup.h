// What the process settles before it does anything else, in both run modes.
#pragma once

namespace platform {

// Windows: from here on, DLLs that the process or the system DLLs in it load
// by name come from the system folder only, never from the installer's own
// folder (often a downloads folder) or the current one; and the system shows
// no critical-error box (a drive with no medium, a network drive gone): the
// call fails and its error reaches the message instead. Programs started
// later inherit that error mode, except the launched KORVEL (see process.h).
// When the process runs elevated (an administrator's full token, or SYSTEM),
// it no longer follows junctions that standard users made, where the running
// Windows offers that. Nothing to do on POSIX.
void prepare_process();

// Whether the process runs elevated: an administrator's full token or SYSTEM
// (what deployment tools run as) on Windows, root on POSIX.
bool running_elevated();

}  // namespace platform
