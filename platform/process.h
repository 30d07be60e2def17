// Starting other programs: one run to its end with its exit code, one left
// running on its own, by this process or by the desktop's shell. The program
// is always named by its path and is never looked up in a search path.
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
// own, quoted for the system as needed) and `working_dir` as its current
// folder, and waits, with no time limit, until it ends, then stores its exit
// code in `*exit_code`. Fails, leaving `*exit_code` alone, when the program
// could not be started or waited for. The program inherits this process's
// standard streams. On POSIX an end by a signal counts as an error.
MaybeError run_and_wait(const std::string& program_path, const std::vector<std::string>& args,
                        const std::string& working_dir, ConsoleWindow window,
                        std::uint32_t* exit_code);

// Starts the program at `program_path` with no arguments and `working_dir` as
// its current folder, and returns at once: nothing of the new process is kept
// and it goes on running after this process ends. A relative program path
// names the file from this process's current folder. The program inherits
// this process's standard streams; on Windows it gets the system's default
// error mode rather than this process's, and paths too long for process
// creation are given by their short (8.3) names (see path_within_max_path).
// Nothing on success.
MaybeError spawn_detached(const std::string& program_path, const std::string& working_dir);

// Has the shell of the desktop the signed-in user sees start the program at
// `program_path`, with no arguments and `working_dir` as its current folder,
// and returns at once, holding nothing of the new process: the way a process
// that runs elevated starts a program with the ordinary rights of the person
// at the screen, whoever that is (the administrator whose credentials
// elevated this process may be someone else). Both paths are made full here
// (see full_path), and too long ones are given by their short (8.3) names as
// for spawn_detached. The program gets the desktop's environment and error
// mode, not this process's, and none of its standard streams. Fails, starting
// nothing, when the program is not an existing file or when there is no
// desktop shell to ask: a service, SYSTEM outside the user's session, no
// desktop running. On POSIX there is never such a shell: it always fails.
// On Windows, meant for a thread that may enter a single-threaded COM
// apartment (the GUI thread has one); it enters and leaves one if needed.
MaybeError spawn_as_desktop_user(const std::string& program_path, const std::string& working_dir);

// `path` in full, as a program that runs in another current folder must be
// given it: a relative path is taken from this process's current folder (on
// Windows also a path relative to the current drive or its root). A path
// already in full is returned as it was written, separators included; so is
// one that cannot be made full.
std::string full_path(const std::string& path);

// A folder of the system's own, which ordinary users cannot write: the
// Windows system folder, "/" on POSIX. Programs that load what they lack by
// name from their current folder are run there rather than in the
// installer's, which is often a downloads folder. None if it cannot be found.
std::optional<std::string> system_folder();

// Where Windows PowerShell is started from. On Windows: the system folder's
// WindowsPowerShell\v1.0\powershell.exe, always by full path, so that no
// powershell.exe in the installer's own folder or in the current folder can
// stand in for it; none if the system folder cannot be found. POSIX has no
// Windows PowerShell: the native build's tests name a stand-in with the
// environment variable KORVEL_TEST_POWERSHELL; without it there is none.
std::optional<std::string> powershell_path();

}  // namespace platform
