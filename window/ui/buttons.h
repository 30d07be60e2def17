// The buttons of the button bar: their two looks, and the drawing of the
// current stage's buttons.
#pragma once

#include "imgui.h"
#include "window/state/installer_app.h"
#include "window/ui/button_row.h"
#include "window/ui/widgets.h"

namespace korvel {

// Smallest size of a primary button, in points.
inline const ImVec2 kPrimaryButtonMinimum{110.0f, 30.0f};

// The emphasised button: white label on the accent blue, at least
// kPrimaryButtonMinimum, placed next in `area`; the page's default button,
// which Enter presses. A disabled one is drawn faded and never activates.
// True in the frame in which the pointer activates it.
bool primary_button(FrameContext& frame, ButtonRow& area, const StageButton& button);

// The toolkit's button with the button padding, placed next in `area`.
bool plain_button(FrameContext& frame, ButtonRow& area, const StageButton& button);

// Draws stage_buttons(frame.app) into `area` (first button at its right
// edge), recording each, and carries out the command of one the pointer
// activates within the frame, so that the page drawn after the bar already
// shows the new stage. A worker started here takes a share of the frame's
// repaint handle.
void draw_stage_buttons(FrameContext& frame, ButtonRow& area);

}  // namespace korvel
