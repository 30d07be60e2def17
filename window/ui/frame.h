// One frame of the installer window: the state step, then the four regions
// from top to bottom: header band "entete", accent line "liseré", button bar
// "boutons" and the central area, each filling the window's width.
#pragma once

#include <memory>

#include "engine/repaint.h"
#include "imgui.h"
#include "window/state/installer_app.h"
#include "window/state/page_controls.h"
#include "window/ui/widgets.h"

namespace korvel {

// Where a region landed, in screen pixels.
struct Region {
  ImVec2 min;
  ImVec2 max;
  float height() const { return max.y - min.y; }
};

struct FrameRegions {
  Region header;
  Region accent_line;
  Region button_bar;
  Region central;
};

// Builds the whole window for one frame between the toolkit's NewFrame and
// Render; the window covers the main viewport. `repaint` is the window's
// RepaintRequester: the frame takes its own share and lends it to the state
// step and the buttons. `close` is what the buttons call to close the window;
// `services` is what the buttons and the folder page call on. `controls`
// keeps the window's controls from frame to frame: the frame records each
// control as it draws it, then answers the dialog keys pressed in it and the
// screen reader's requests (PageControls) on what it drew.
//
// The header and the button bar fit their content. A band's content is
// measured as it is drawn and sizes the band from the next frame on; when a
// measure changes, the frame asks `repaint` for another frame at once, so the
// layout settles in the frame that follows.
FrameRegions run_frame(InstallerApp& app, PageControls& controls,
                       const std::shared_ptr<RepaintRequester>& repaint, const CloseRequest& close,
                       const WindowServices& services);

// The part of run_frame around the drawing of the controls, for frames that
// draw only some regions (the tests'): begin_controls before the first
// control, finish_controls after the last. finish_controls carries out the
// dialog keys pressed in this frame and the screen reader's requests, and
// returns true when the window should draw another frame.
void begin_controls(FrameContext& frame);
bool finish_controls(FrameContext& frame);

}  // namespace korvel
