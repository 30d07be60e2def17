#include "window/state/frame_pacing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace korvel;

namespace {

using namespace std::chrono_literals;
using Clock = FramePacing::Clock;
using Input = FramePacing::Input;
using Work = FramePacing::Work;

struct Paced {
  std::shared_ptr<FrameScheduler> scheduler = std::make_shared<FrameScheduler>([] {});
  FramePacing pacing{scheduler};

  // Draws while the pacing asks for frames at `now`; how many it drew.
  int frames(Clock::time_point now) {
    int drawn = 0;
    while (drawn < 100 && pacing.next(now) == Work::kDraw) {
      pacing.frame_drawn();
      ++drawn;
    }
    return drawn;
  }
};

TEST(FramePacingTest, EventsAndRequestsDecideHowManyFramesAreDrawn) {
  Paced p;
  const Clock::time_point t0 = Clock::now();
  EXPECT_EQ(p.frames(t0), 1) << "the first look after showing draws once";
  EXPECT_EQ(p.frames(t0), 0) << "an idle window draws nothing";
  EXPECT_FALSE(p.pacing.idle_wait(t0)) << "and sleeps with no limit";

  p.pacing.event_seen();
  EXPECT_EQ(p.frames(t0), FramePacing::kFramesAfterEvent);

  p.scheduler->request_at(t0 + 50ms);
  EXPECT_EQ(p.frames(t0), 0) << "a request that is not due yet";
  ASSERT_TRUE(p.pacing.idle_wait(t0));
  EXPECT_EQ(*p.pacing.idle_wait(t0), 50ms);
  EXPECT_EQ(*p.pacing.idle_wait(t0 + 80ms), Clock::duration::zero()) << "overdue: no sleep";
  EXPECT_EQ(p.frames(t0 + 50ms), 1) << "a due request draws one frame";
  EXPECT_FALSE(p.pacing.idle_wait(t0 + 50ms)) << "and is used up";
}

TEST(FramePacingTest, AMinimisedWindowDrawsNothingUntilRestored) {
  Paced p;
  const Clock::time_point t0 = Clock::now();
  p.pacing.set_minimized(true);
  p.pacing.event_seen();
  EXPECT_EQ(p.pacing.next(t0), Work::kWait) << "events draw nothing";
  EXPECT_FALSE(p.pacing.must_hold(Input::kPress, 1));
  EXPECT_FALSE(p.pacing.must_hold(Input::kRelease, 1)) << "no frame would come to release it";

  p.pacing.set_minimized(false);
  p.pacing.event_seen();  // restoring brings an event of its own
  EXPECT_EQ(p.frames(t0), FramePacing::kFramesAfterEvent);
}

TEST(FramePacingTest, AMinimisedWindowStillTakesTheStateStepOnRequest) {
  // While installing, the state step asks for the next one 50 ms later: a
  // minimised window keeps collecting on that rhythm, without drawing.
  Paced p;
  const Clock::time_point t0 = Clock::now();
  p.frames(t0);
  p.pacing.set_minimized(true);
  p.scheduler->request_at(t0 + 50ms);
  EXPECT_EQ(p.pacing.next(t0), Work::kWait) << "not due yet";
  ASSERT_TRUE(p.pacing.idle_wait(t0));
  EXPECT_EQ(*p.pacing.idle_wait(t0), 50ms) << "the shell sleeps until the request";
  EXPECT_EQ(p.pacing.next(t0 + 50ms), Work::kStateStep);
  EXPECT_EQ(p.pacing.next(t0 + 50ms), Work::kWait) << "the request is used up";
  EXPECT_FALSE(p.pacing.idle_wait(t0 + 50ms));

  // A request made while minimised does not draw once the window is back:
  // its step was taken; restoring brings its own frames.
  p.scheduler->request_at(t0 + 60ms);
  EXPECT_EQ(p.pacing.next(t0 + 60ms), Work::kStateStep);
  p.pacing.set_minimized(false);
  EXPECT_EQ(p.frames(t0 + 60ms), 0);
}

TEST(FramePacingTest, AReleaseWaitsOnlyForAPressNoFrameHasSeen) {
  Paced p;
  FramePacing& batches = p.pacing;
  EXPECT_FALSE(batches.must_hold(Input::kRelease, 1));  // pressed before we knew
  EXPECT_FALSE(batches.must_hold(Input::kPress, 1));
  EXPECT_FALSE(batches.must_hold(Input::kOther, 1));
  EXPECT_FALSE(batches.must_hold(Input::kRelease, 2));  // another button
  EXPECT_TRUE(batches.must_hold(Input::kRelease, 1));   // same batch: wait
  batches.frame_drawn();
  EXPECT_FALSE(batches.must_hold(Input::kRelease, 1));  // the press was drawn
  // A double click arrives as press, release, press, release: each release
  // waits for the frame of its press.
  EXPECT_FALSE(batches.must_hold(Input::kPress, 3));
  EXPECT_TRUE(batches.must_hold(Input::kRelease, 3));
  batches.frame_drawn();
  EXPECT_FALSE(batches.must_hold(Input::kRelease, 3));
  EXPECT_FALSE(batches.must_hold(Input::kPress, 3));
  EXPECT_TRUE(batches.must_hold(Input::kRelease, 3));
}

TEST(FramePacingTest, AHeldReleaseGetsItsFrameAtOnce) {
  Paced p;
  const Clock::time_point t0 = Clock::now();
  p.frames(t0);
  ASSERT_EQ(p.frames(t0), 0);
  EXPECT_FALSE(p.pacing.must_hold(Input::kPress, 0));
  EXPECT_TRUE(p.pacing.must_hold(Input::kRelease, 0));
  EXPECT_EQ(p.frames(t0), 1);
}

// One batch of messages as the Win32 shell takes it: before each input it
// tells the pacing whether the window is minimised now (a WM_SIZE the system
// sent while the batch was taken), then asks about the input.
struct Batch {
  FramePacing& pacing;
  bool minimized = false;
  bool held = false;

  void minimise() { minimized = true; }
  bool input(Input kind, int id) {
    pacing.set_minimized(minimized);
    held = pacing.must_hold(kind, id);
    return held;
  }
  // The end of the batch: a release still held waits for its frame only
  // while the pacing says so; otherwise the shell hands it on.
  bool still_held() {
    pacing.set_minimized(minimized);
    return held && pacing.holding();
  }
};

TEST(FramePacingTest, AQuickClickAndAMinimiseInOneBatchHoldNothingBack) {
  const Clock::time_point t0 = Clock::now();
  {
    SCOPED_TRACE("press, minimise, release");
    Paced p;
    p.frames(t0);
    Batch batch{p.pacing};
    EXPECT_FALSE(batch.input(Input::kPress, 0));
    batch.minimise();
    EXPECT_FALSE(batch.input(Input::kRelease, 0)) << "no frame would come for it";
    EXPECT_FALSE(batch.still_held());
    EXPECT_EQ(p.pacing.next(t0), Work::kWait) << "and nothing is drawn while minimised";
  }
  {
    SCOPED_TRACE("press, release, minimise");
    Paced p;
    p.frames(t0);
    Batch batch{p.pacing};
    EXPECT_FALSE(batch.input(Input::kPress, 0));
    EXPECT_TRUE(batch.input(Input::kRelease, 0)) << "the release waits for the press's frame";
    EXPECT_TRUE(p.pacing.holding());
    batch.minimise();
    EXPECT_FALSE(batch.still_held()) << "minimised before that frame: handed on at once";
    EXPECT_EQ(p.pacing.next(t0), Work::kWait);
    // Restored: the messages behind the release are taken again, and the
    // window draws as after any event.
    batch.minimized = false;
    p.pacing.set_minimized(false);
    p.pacing.event_seen();
    EXPECT_EQ(p.frames(t0), FramePacing::kFramesAfterEvent);
  }
  {
    SCOPED_TRACE("press, release: the frame ends the hold");
    Paced p;
    p.frames(t0);
    Batch batch{p.pacing};
    EXPECT_FALSE(batch.input(Input::kPress, 0));
    EXPECT_TRUE(batch.input(Input::kRelease, 0));
    EXPECT_TRUE(batch.still_held());
    EXPECT_EQ(p.frames(t0), 1);
    EXPECT_FALSE(p.pacing.holding());
  }
}

TEST(FramePacingTest, AHiddenWindowOnlyTakesStateStepsAndHoldsNothing) {
  Paced p;
  const Clock::time_point t0 = Clock::now();
  p.frames(t0);
  EXPECT_FALSE(p.pacing.must_hold(Input::kPress, 0));
  EXPECT_TRUE(p.pacing.must_hold(Input::kRelease, 0));
  p.pacing.hide();
  EXPECT_FALSE(p.pacing.holding()) << "no frame comes for a release held before";
  p.pacing.set_minimized(false);  // the shell reports the window not minimised
  p.pacing.event_seen();
  EXPECT_EQ(p.pacing.next(t0), Work::kWait) << "events draw nothing";
  EXPECT_FALSE(p.pacing.must_hold(Input::kPress, 1));
  EXPECT_FALSE(p.pacing.must_hold(Input::kRelease, 1));
  p.scheduler->request_at(t0 + 50ms);
  EXPECT_EQ(p.pacing.next(t0 + 50ms), Work::kStateStep) << "the outcome is still collected";
}

}  // namespace
