// Entry of KORVEL Setup. No command line is read: the one environment
// variable KORVEL_SETUP_SANS_FENETRE decides between the unattended
// installation and the window.
#include "platform/env.h"
#include "platform/startup.h"
#include "src/headless.h"
#include "src/window_shell.h"

int main() {
  platform::prepare_process();
  if (const auto target = platform::environment_variable(korvel::kHeadlessVariable)) {
    return korvel::run_headless(*target);
  }
  return korvel::run_window();
}
