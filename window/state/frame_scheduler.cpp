#include "window/state/frame_scheduler.h"

#include <utility>

namespace korvel {

FrameScheduler::FrameScheduler(std::function<void()> wake) : wake_(std::move(wake)) {}

void FrameScheduler::request_repaint() { request_at(Clock::now()); }

void FrameScheduler::request_repaint_after(std::chrono::nanoseconds delay) {
  request_at(Clock::now() + delay);
}

void FrameScheduler::request_at(Clock::time_point when) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A later time than the pending one changes nothing: the loop wakes for the
  // earlier one and then draws, which serves both.
  if (next_ && *next_ <= when) return;
  next_ = when;
  // Under the lock, so that no wake reaches a window after detach(). Waking
  // only posts a message; it never waits for the frame loop.
  if (wake_) wake_();
}

bool FrameScheduler::take_due(Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!next_ || *next_ > now) return false;
  next_.reset();
  return true;
}

std::optional<FrameScheduler::Clock::time_point> FrameScheduler::next_request() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return next_;
}

void FrameScheduler::detach() {
  std::lock_guard<std::mutex> lock(mutex_);
  wake_ = nullptr;
}

}  // namespace korvel
