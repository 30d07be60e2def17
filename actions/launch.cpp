#include "actions/launch.h"

#include "engine/installed_program.h"
#include "engine/window_texts.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/startup.h"
#include "platform/text.h"

namespace korvel {

platform::MaybeError launch_installed_program(std::string_view trimmed_folder) {
  const std::string program = installed_program_path(trimmed_folder);
  const std::string folder = platform::folder_as_created(trimmed_folder);
  // Started by an elevated installer, KORVEL would run as administrator,
  // from a folder that any user may have written to: the desktop's shell
  // starts it instead, as the person at the screen. Without a desktop
  // (SYSTEM, a service) it is not started at all.
  const platform::MaybeError error = platform::running_elevated()
                                         ? platform::spawn_as_desktop_user(program, folder)
                                         : platform::spawn_detached(program, folder);
  if (error) return platform::format_message(window_texts::kLaunchFailed, program);
  return std::nullopt;
}

}  // namespace korvel
