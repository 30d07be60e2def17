#include "window/frame_pacing.h"

#include <algorithm>
#include <utility>

FramePacing::FramePacing(std::shared_ptr<FrameScheduler> scheduler)
    : scheduler_(std::move(scheduler)) {}

void FramePacing::event_seen() { frames_wanted_ = kFramesAfterEvent; }

void FramePacing::set_minimized(bool minimized) { minimized_ = minimized; }

bool FramePacing::should_draw(Clock::time_point now) {
  if (scheduler_->take_due(now)) frames_wanted_ = std::max(frames_wanted_, 1);
  if (minimized_) frames_wanted_ = 0;
  return frames_wanted_ > 0;
}

void FramePacing::frame_drawn() {
  if (frames_wanted_ > 0) --frames_wanted_;
  pressed_since_frame_.clear();
}

std::optional<FramePacing::Clock::duration> FramePacing::idle_wait(Clock::time_point now) const {
  const auto next = scheduler_->next_request();
  if (!next) return std::nullopt;
  return std::max<Clock::duration>(Clock::duration::zero(), *next - now);
}

bool FramePacing::must_hold(Input input, int id) {
  if (input == Input::kPress) pressed_since_frame_.insert(id);
  if (input != Input::kRelease || minimized_ || pressed_since_frame_.count(id) == 0) return false;
  frames_wanted_ = std::max(frames_wanted_, 1);
  return true;
}
