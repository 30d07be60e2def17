// When the window draws a frame, and how long its shell may sleep: the same
// policy for both shells, which feed it what happened and draw or sleep as
// it says. The window draws only when an event or a FrameScheduler request
// asks, so that an idle window uses no processor time. Minimised, or hidden
// for good (closed while an installation ends), it draws nothing but still
// takes the state step a request asks for, so that an installation that
// ends meanwhile is collected and reported on the taskbar.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <set>

#include "window/state/frame_scheduler.h"

namespace korvel {

class FramePacing {
 public:
  using Clock = FrameScheduler::Clock;

  // Frames drawn before the window is first shown: the bands measure their
  // content in the first frame, so the window shows the settled second one.
  static constexpr int kFramesBeforeShowing = 2;

  // Frames drawn after an input or window event: the toolkit shows hover and
  // press states one frame after the event that causes them.
  static constexpr int kFramesAfterEvent = 3;

  // What an input event does to a mouse button or key.
  enum class Input { kPress, kRelease, kOther };

  // What the shell does next.
  enum class Work {
    kDraw,       // a frame, whose first step is the state step
    kStateStep,  // only the state step (collect_outcome), without drawing
    kWait,       // nothing: sleep for idle_wait()
  };

  explicit FramePacing(std::shared_ptr<FrameScheduler> scheduler);

  // An input or window event arrived.
  void event_seen();

  // The window was minimised or restored. A minimised window draws nothing;
  // restoring it brings an event of its own. Minimising ends a hold (see
  // holding()): no frame would come to end it.
  void set_minimized(bool minimized);

  // The window is hidden and will not be shown again: from now on it draws
  // nothing and holds nothing, as if minimised for good.
  void hide();

  // What to do now. Uses up a request of the scheduler that is due by `now`:
  // it asks for a frame, or only for the state step while minimised.
  Work next(Clock::time_point now);

  // A frame has been drawn: every press taken so far has been seen by it.
  void frame_drawn();

  // How long the shell may sleep waiting for events when next() said
  // kWait: until the scheduler's next request (zero when it is already due), or
  // none for no limit.
  std::optional<Clock::duration> idle_wait(Clock::time_point now) const;

  // Dear ImGui 1.86 reads the state of mouse buttons and keys once per frame,
  // so a press and its release that both arrive between two frames cancel out
  // and a quick click would be lost. The shell asks this about each input
  // event (a button or key named by `id`) as it takes it from the system:
  // true for a release of something pressed since the last frame. The shell
  // then holds that event back, and stops taking further events so that
  // their order is kept, until the next frame is drawn; next() then says
  // kDraw at once. Never true while minimised: no frame would come. The
  // shell tells set_minimized() before each event it asks about, since the
  // system may minimise the window between two events of one batch.
  bool must_hold(Input input, int id);

  // Whether the event held back (must_hold said true) still waits for its
  // frame. False once the frame is drawn, and at once when the window is
  // minimised or hidden meanwhile: the shell then hands the event on itself
  // and takes the events queued behind it.
  bool holding() const { return holding_; }

 private:
  bool shown() const { return !minimized_ && !hidden_; }

  std::shared_ptr<FrameScheduler> scheduler_;
  int frames_wanted_ = 1;
  bool minimized_ = false;
  bool hidden_ = false;
  bool holding_ = false;
  std::set<int> pressed_since_frame_;
};

}  // namespace korvel
