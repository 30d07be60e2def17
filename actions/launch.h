// Starting the freshly installed program, which then runs on its own.
#pragma once

#include <string_view>

#include "platform/error.h"

namespace korvel {

// Starts installed_program_path(trimmed_folder) itself (no search path), with
// no arguments and the installation folder (platform::folder_as_created of
// `trimmed_folder`) as its current folder, and returns as
// soon as the process exists; nothing of it is kept and it outlives the
// installer. When the installer runs elevated (platform::running_elevated),
// the program is never started with that elevation: the desktop's shell
// starts it with the rights of the user who sees the desktop
// (platform::spawn_as_desktop_user), and where there is no desktop shell it
// is not started. On failure (missing file, not a program, refused by the
// system, no desktop shell when elevated) the message is
// window_texts::kLaunchFailed with the program path; the system's error text is
// not part of it. Meant for the GUI thread.
platform::MaybeError launch_installed_program(std::string_view trimmed_folder);

}  // namespace korvel
