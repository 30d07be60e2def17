// A start that finds another process holding the installer window's claim:
// it brings a shown window forward, waits about 3 s for a holder that shows
// no window and up to a minute for one whose window is being drawn, then
// opens its own window.
#include "window/state/single_instance.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace korvel;

namespace {

using single_instance::Sight;
using single_instance::Step;
using std::chrono::milliseconds;

struct Case {
  const char* what;
  Sight sight;
  Step step;
};

Sight at(int ms, bool shown, bool made, bool taken = false, bool failed = false) {
  Sight s;
  s.waited = milliseconds(ms);
  s.other_window_shown = shown;
  s.other_window_made = made;
  s.claim_taken = taken;
  s.cannot_wait = failed;
  return s;
}

TEST(SingleInstanceTest, StepForWhatTheStartSees) {
  const Case cases[] = {
      {"nothing yet, at once", at(0, false, false), Step::kWait},
      {"nothing yet, just under 3 s", at(2999, false, false), Step::kWait},
      {"no window after 3 s: a stuck holder", at(3000, false, false), Step::kOpenOwnWindow},
      {"no window long after", at(59000, false, false), Step::kOpenOwnWindow},
      {"a hidden window after 3 s: still starting", at(3000, false, true), Step::kWait},
      {"a hidden window just under a minute", at(59999, false, true), Step::kWait},
      {"a hidden window for a minute", at(60000, false, true), Step::kOpenOwnWindow},
      {"a shown window at once", at(0, true, true), Step::kBringOtherForward},
      {"a shown window after the patience", at(70000, true, false), Step::kBringOtherForward},
      {"a shown window as the claim is let go", at(500, true, false, true),
       Step::kBringOtherForward},
      {"the claim let go early", at(100, false, false, true), Step::kOpenOwnWindow},
      {"the claim let go with a hidden window", at(100, false, true, true), Step::kOpenOwnWindow},
      {"the wait failed", at(0, false, true, false, true), Step::kOpenOwnWindow},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(single_instance::next_step(c.sight), c.step) << c.what;
  }
}

}  // namespace
