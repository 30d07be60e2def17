// What the widgets and pages of one frame work with, and how they ask the
// window to close.
#pragma once

#include <functional>
#include <memory>

#include "engine/repaint.h"
#include "window/state/installer_app.h"
#include "window/state/page_controls.h"

namespace korvel {

// Asks the window to close after the current frame.
using CloseRequest = std::function<void()>;

// What the widgets of one frame work with: the state they show and change,
// the frame's record and focus, and what their actions call on.
struct FrameContext {
  InstallerApp& app;
  PageControls& controls;
  const WindowServices& services;
  std::shared_ptr<RepaintRequester> repaint;  // the frame's share
  CloseRequest close;

  // Carries out `command` now (carry_out), and closes the window when it
  // says so.
  void perform(Command command);
};

}  // namespace korvel
