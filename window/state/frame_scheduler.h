// When the window draws its next frame. The window draws only when something
// asks for it: input and window events (seen by the shell), and requests made
// through this object from any thread, at once or after a delay.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

#include "engine/repaint.h"

namespace korvel {

// The window's RepaintRequester. Keeps the earliest requested time; when a
// request makes it earlier, calls `wake` so that a frame loop sleeping until
// the old time (or forever) looks again. Requests never block beyond a short
// lock and may come from any thread; `wake` must be callable from any thread
// too and must not block (PostMessageW, glfwPostEmptyEvent).
class FrameScheduler final : public RepaintRequester {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FrameScheduler(std::function<void()> wake);

  void request_repaint() override;
  void request_repaint_after(std::chrono::nanoseconds delay) override;

  // Asks for a frame at `when` (the clock's time).
  void request_at(Clock::time_point when);

  // For the frame loop: true when a requested time has come by `now`; the
  // request is then used up.
  bool take_due(Clock::time_point now);

  // For the frame loop: the pending requested time, if any.
  std::optional<Clock::time_point> next_request() const;

  // The window is gone: later requests are still accepted (a worker may hold
  // this object longer than the window lives) but wake nobody.
  void detach();

 private:
  mutable std::mutex mutex_;
  std::optional<Clock::time_point> next_;
  std::function<void()> wake_;
};

}  // namespace korvel
