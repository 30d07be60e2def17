// What the buttons of the bar do to the window's state, apart from drawing:
// starting an installation, trying again, and finishing.
#pragma once

#include <memory>

#include "actions/shortcut.h"
#include "engine/worker.h"
#include "window/installer_app.h"

// Whether "Installer" can be pressed: the trimmed folder text is not empty.
bool can_start_installation(const InstallerApp& app);

// "Installer": copies the trimmed folder for the worker, sets the counter to
// 0, moves to `Installing` and starts one detached worker running `install`.
void start_installation(InstallerApp& app, std::shared_ptr<RepaintRequester> repaint,
                        InstallFunction install);

// "Réessayer": back to the folder page; the failure message is dropped, the
// folder text, the two choices and the counter keep their values.
void retry(InstallerApp& app);

// The two post-installation actions; replaceable for tests.
struct PostInstallActions {
  ActionResult (*create_shortcut)(std::string_view trimmed_folder);
  ActionResult (*launch)(std::string_view trimmed_folder);
};

// The real actions: the PowerShell shortcut and the launch of the program.
PostInstallActions real_post_install_actions();

// "Terminer": the shortcut if chosen, then the launch if chosen (also after a
// failed shortcut; its message then wins). Returns true when the window must
// close (nothing failed); otherwise the stage is `Failed` with the message.
bool finish_installation(InstallerApp& app, const PostInstallActions& actions);
