// Starting other programs: one run to its end with its exit code, one left
// running on its own. The program is always named by its path and is never
// looked up in a search path.
//
// Paths and arguments are std::string (WTF-8 on Windows, raw bytes on POSIX).
// Errors come back as their ready-made text, "<system message> (os error N)".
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

// Starts the program at `program_path` with `args` (each one argument of its
// own, quoted for the system as needed) and waits, with no time limit, until
// it ends, then stores its exit code in `*exit_code`. Fails, leaving
// `*exit_code` alone, when the program could not be started or waited for.
// The program inherits this process's standard streams and current folder.
// On POSIX an end by a signal counts as an error.
MaybeError run_and_wait(const std::string& program_path, const std::vector<std::string>& args,
                        ConsoleWindow window, std::uint32_t* exit_code);

// Starts the program at `program_path` with no arguments and `working_dir` as
// its current folder, and returns at once: nothing of the new process is kept
// and it goes on running after this process ends. A relative program path
// names the file from this process's current folder. The program inherits
// this process's standard streams; on Windows it gets the system's default
// error mode rather than this process's, and paths too long for process
// creation are given by their short (8.3) names (see path_within_max_path).
// Nothing on success.
MaybeError spawn_detached(const std::string& program_path, const std::string& working_dir);

// Where Windows PowerShell is started from. On Windows: the system folder's
// WindowsPowerShell\v1.0\powershell.exe, always by full path, so that no
// powershell.exe in the installer's own folder or in the current folder can
// stand in for it; none if the system folder cannot be found. POSIX has no
// Windows PowerShell: the native build's tests name a stand-in with the
// environment variable KORVEL_TEST_POWERSHELL; without it there is none.
std::optional<std::string> powershell_path();

}  // namespace platform
