#include "src/services.h"

#include "actions/launch.h"
#include "actions/shortcut.h"
#include "engine/embedded_package.h"
#include "platform/dialog.h"

namespace korvel {

WindowServices real_window_services() {
  return {
      install_built_in_package,
      create_desktop_shortcut,
      launch_installed_program,
      // No owner here: the shell that has a window gives it one.
      [](const std::string& title, const std::string& start_folder) {
        return platform::pick_folder(title, start_folder);
      },
  };
}

}  // namespace korvel
