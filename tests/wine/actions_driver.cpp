// Runs one post-installation action on the real Windows code, for the tests:
//   actions_driver shortcut <folder>
//   actions_driver launch <folder>
// Prints "ok" or the action's message on one line; ends with 0 or 1 (2 for a
// wrong use).
#include <string>

#include "actions/launch.h"
#include "actions/shortcut.h"
#include "platform/env.h"
#include "platform/win32_util.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    platform::write_stderr("usage: actions_driver shortcut|launch <folder>\n");
    return 2;
  }
  const std::wstring action = argv[1];
  const std::string folder = platform::win32::narrow(argv[2]);
  platform::MaybeError result;
  if (action == L"shortcut") {
    result = create_desktop_shortcut(folder);
  } else if (action == L"launch") {
    result = launch_installed_program(folder);
  } else {
    platform::write_stderr("unknown action\n");
    return 2;
  }
  platform::write_stdout((result ? *result : std::string("ok")) + "\n");
  return result ? 1 : 0;
}
