// Starting other programs: one run to its end, one left running on its own,
// by this process or by the desktop's shell. A program is always named by its
// path, never looked up in a search path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

// How a program started by run_and_wait is shown.
enum class ConsoleWindow {
  kDefault,  // the system's default for the program
  kNone,     // a console program gets no console window (Windows only)
};

// Runs `program_path` with `args` (each one argument, quoted as needed) in
// `working_dir` and waits, with no time limit, for its exit code. Fails,
// leaving `*exit_code` alone, when the program could not be started or waited
// for, or (POSIX) ended by a signal. It inherits this process's standard
// streams.
MaybeError run_and_wait(const std::string& program_path, const std::vector<std::string>& args,
                        const std::string& working_dir, ConsoleWindow window,
                        std::uint32_t* exit_code);

// Starts `program_path` (a relative one from the current folder) with no
// arguments in `working_dir` and returns at once, keeping nothing of it: it
// outlives this process. It inherits the standard streams; on Windows it gets
// the system's default error mode, not this process's, and paths too long for
// process creation go by their short (8.3) names (path_within_max_path).
MaybeError spawn_detached(const std::string& program_path, const std::string& working_dir);

// Has the shell of the signed-in user's desktop start `program_path` with no
// arguments in `working_dir`, and returns at once, holding nothing of it: how
// an elevated process starts a program with the ordinary rights of the person
// at the screen (who may not be the administrator who elevated it). Both
// paths are made full (full_path), too long ones shortened as for
// spawn_detached. The program gets the desktop's environment and error mode
// and none of this process's standard streams. Fails, starting nothing, when
// the program is not an existing file or there is no desktop shell to ask (a
// service, SYSTEM outside the user's session, no desktop running; always on
// POSIX). On Windows, for a thread that may enter a single-threaded COM
// apartment (the GUI thread has one); it enters and leaves one if needed.
MaybeError spawn_as_desktop_user(const std::string& program_path, const std::string& working_dir);

// `path` in full, as a program running in another current folder needs it:
// taken from this process's current folder (on Windows also from the current
// drive or its root). A full path, or one that cannot be made full, comes
// back as written, separators included.
std::string full_path(const std::string& path);

// A folder of the system's own, which ordinary users cannot write: the
// Windows system folder, "/" on POSIX. Programs that load what they lack by
// name from their current folder are run there rather than in the
// installer's, which is often a downloads folder. None if it cannot be found.
std::optional<std::string> system_folder();

// Windows PowerShell by full path: the system folder's
// WindowsPowerShell\v1.0\powershell.exe, so that no powershell.exe in the
// installer's or the current folder can stand in for it; none without the
// system folder. On POSIX, the native tests' stand-in named by
// KORVEL_TEST_POWERSHELL, or none.
std::optional<std::string> powershell_path();

}  // namespace platform
