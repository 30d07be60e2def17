// The central area's content: the page of the current stage.
#pragma once

#include "window/ui/widgets.h"

namespace korvel {

// Draws the page that belongs to `frame.app.stage` inside the central area
// (its margins already applied), recording each control as it is drawn. The
// folder page edits `folder`, and its "Parcourir…" runs the folder dialog
// within the frame; the completion page's two boxes edit `create_shortcut`
// and `launch_after`. Nothing else changes.
void draw_central_page(FrameContext& frame);

}  // namespace korvel
