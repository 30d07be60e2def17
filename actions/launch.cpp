#include "actions/launch.h"

#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"

platform::MaybeError launch_installed_program(std::string_view trimmed_folder) {
  const std::string program = installed_program_path(trimmed_folder);
  if (platform::spawn_detached(program, platform::folder_as_created(trimmed_folder))) {
    return platform::format_message(kLaunchFailedTemplate, program);
  }
  return std::nullopt;
}
