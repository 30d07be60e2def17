// The buttons of the button bar and the stage changes they make.
#pragma once

#include <functional>
#include <memory>

#include "engine/repaint.h"
#include "engine/worker.h"
#include "imgui.h"
#include "window/installer_app.h"
#include "window/right_to_left_area.h"
#include "window/transitions.h"

// Asks the window to close after the current frame.
using CloseRequest = std::function<void()>;

// What the buttons set going: the installation that "Installer" starts on a
// worker, and the actions that "Terminer" runs.
struct StageActions {
  InstallFunction install;
  PostInstallActions finish;
};

// The program's own: the built-in package, the PowerShell shortcut and the
// launch of the installed program.
StageActions real_stage_actions();

// Smallest size of a primary button, in points.
inline const ImVec2 kPrimaryButtonMinimum{110.0f, 30.0f};

// The emphasised button: white label on the accent blue, at least
// kPrimaryButtonMinimum, placed next in `area`. A disabled one is drawn faded
// and never reports a click. True in the frame in which it is activated (a
// click of the primary pointer button, or the keyboard's activation of the
// focused button).
bool primary_button(RightToLeftArea& area, const char* label, bool enabled = true);

// The toolkit's button with the button padding, placed next in `area`.
bool plain_button(RightToLeftArea& area, const char* label);

// Draws the current stage's buttons into `area` (first button at its right
// edge) and carries out what a pressed button asks for within the frame, so
// that the page drawn after the bar already shows the new stage. `repaint` is
// the frame's handle; a worker started here takes a share of it.
void draw_stage_buttons(InstallerApp& app, RightToLeftArea& area,
                        const std::shared_ptr<RepaintRequester>& repaint, const CloseRequest& close,
                        const StageActions& actions);

// The same with real_stage_actions(): what the window's frame calls.
void draw_stage_buttons(InstallerApp& app, RightToLeftArea& area,
                        const std::shared_ptr<RepaintRequester>& repaint,
                        const CloseRequest& close);
