// The buttons of the button bar: their two looks, and the drawing of the
// current stage's buttons.
#pragma once

#include <functional>
#include <memory>

#include "engine/repaint.h"
#include "imgui.h"
#include "window/installer_app.h"
#include "window/right_to_left_area.h"

// Asks the window to close after the current frame.
using CloseRequest = std::function<void()>;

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

// Draws stage_buttons(app) into `area` (first button at its right edge) and
// carries out the command of an activated one within the frame, so that the
// page drawn after the bar already shows the new stage. `repaint` is the
// frame's handle; a worker started here takes a share of it.
void draw_stage_buttons(InstallerApp& app, RightToLeftArea& area,
                        const std::shared_ptr<RepaintRequester>& repaint, const CloseRequest& close,
                        const WindowServices& services);
