#include "window/state/single_instance.h"

namespace korvel {

namespace single_instance {

Step next_step(const Sight& sight) {
  if (sight.other_window_shown) return Step::kBringOtherForward;
  if (sight.claim_taken || sight.cannot_wait) return Step::kOpenOwnWindow;
  const auto patience = sight.other_window_made ? kPatienceForHiddenWindow : kPatienceWithoutWindow;
  return sight.waited < patience ? Step::kWait : Step::kOpenOwnWindow;
}

}  // namespace single_instance

}  // namespace korvel
