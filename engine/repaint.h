// How any thread asks the installer window for a new frame.
#pragma once

#include <chrono>
#include <memory>

// Any thread may call it; shared by the window, the frame being drawn and
// each installation worker.
class RepaintRequester {
 public:
  virtual ~RepaintRequester() = default;

  // Ask for a new frame as soon as possible. Never blocks.
  virtual void request_repaint() = 0;

  // Ask for a new frame once `delay` has passed. Never blocks.
  virtual void request_repaint_after(std::chrono::nanoseconds delay) = 0;
};

// Belongs to no window: unattended installations hand the extraction this
// one, and its requests have no effect.
class DetachedRepaintRequester final : public RepaintRequester {
 public:
  void request_repaint() override {}
  void request_repaint_after(std::chrono::nanoseconds) override {}
};
