#include "window/transitions.h"

#include "actions/launch.h"

bool can_start_installation(const InstallerApp& app) { return !app.trimmed_folder().empty(); }

void start_installation(InstallerApp& app, std::shared_ptr<RepaintRequester> repaint,
                        InstallFunction install) {
  std::string target = app.trimmed_folder();
  app.progress->store(0);
  app.stage = Installing{};
  start_installation_worker(std::move(target), app.progress, app.outcome, std::move(repaint),
                            install);
}

void retry(InstallerApp& app) { app.stage = ChooseFolder{}; }

PostInstallActions real_post_install_actions() {
  return {create_desktop_shortcut, launch_installed_program};
}

bool finish_installation(InstallerApp& app, const PostInstallActions& actions) {
  const std::string folder = app.trimmed_folder();
  ActionResult held;
  if (app.create_shortcut) held = actions.create_shortcut(folder);
  if (app.launch_after) {
    if (ActionResult launched = actions.launch(folder)) held = std::move(launched);
  }
  if (!held) return true;
  app.stage = Failed{InstallFailure{std::move(*held)}};
  return false;
}
