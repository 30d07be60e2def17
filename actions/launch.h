// Starting the freshly installed program, which then runs on its own.
#pragma once

#include <string_view>

#include "actions/shortcut.h"

inline constexpr const char* kLaunchFailedTemplate = "KORVEL n'a pas pu être lancé : {}";

// Starts installed_program_path(trimmed_folder) itself (no search path), with
// no arguments and the installation folder (platform::folder_as_created of
// `trimmed_folder`) as its current folder, and returns as
// soon as the process exists; nothing of it is kept and it outlives the
// installer. On failure (missing file, not a program, refused by the system)
// the message is kLaunchFailedTemplate with the program path; the system's
// error text is not part of it. Meant for the GUI thread.
platform::MaybeError launch_installed_program(std::string_view trimmed_folder);
