#include "window/state/frame_pacing.h"

#include <algorithm>
#include <utility>

namespace korvel {

FramePacing::FramePacing(std::shared_ptr<FrameScheduler> scheduler)
    : scheduler_(std::move(scheduler)) {}

void FramePacing::event_seen() { frames_wanted_ = kFramesAfterEvent; }

void FramePacing::set_minimized(bool minimized) {
  minimized_ = minimized;
  if (!shown()) holding_ = false;
}

void FramePacing::hide() {
  hidden_ = true;
  holding_ = false;
}

FramePacing::Work FramePacing::next(Clock::time_point now) {
  const bool requested = scheduler_->take_due(now);
  if (!shown()) {
    frames_wanted_ = 0;
    return requested ? Work::kStateStep : Work::kWait;
  }
  if (requested) frames_wanted_ = std::max(frames_wanted_, 1);
  return frames_wanted_ > 0 ? Work::kDraw : Work::kWait;
}

void FramePacing::frame_drawn() {
  if (frames_wanted_ > 0) --frames_wanted_;
  pressed_since_frame_.clear();
  holding_ = false;
}

std::optional<FramePacing::Clock::duration> FramePacing::idle_wait(Clock::time_point now) const {
  const auto next = scheduler_->next_request();
  if (!next) return std::nullopt;
  return std::max<Clock::duration>(Clock::duration::zero(), *next - now);
}

bool FramePacing::must_hold(Input input, int id) {
  if (input == Input::kPress) pressed_since_frame_.insert(id);
  if (input != Input::kRelease || !shown() || pressed_since_frame_.count(id) == 0) return false;
  frames_wanted_ = std::max(frames_wanted_, 1);
  holding_ = true;
  return true;
}

}  // namespace korvel
