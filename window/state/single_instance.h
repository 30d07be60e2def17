// What a start of the installer does while another process holds the
// session's claim on the installer window. Portable: the Windows shell looks
// at the system and acts on the step given here.
#pragma once

#include <chrono>

namespace korvel {

namespace single_instance {

// What the waiting start saw at one look.
struct Sight {
  std::chrono::milliseconds waited{0};  // since it found the claim held
  bool other_window_shown = false;      // another installer's window is visible
  bool other_window_made = false;       // one exists, hidden until its first picture
  bool claim_taken = false;             // the holder let go: the claim is now this start's
  bool cannot_wait = false;             // waiting for the claim failed
};

enum class Step {
  kWait,               // look again shortly
  kBringOtherForward,  // the other installer's window is there: it serves, open none
  kOpenOwnWindow,      // open this installer's own window
};

// A holder that has made no window within this time is taken for stuck, or
// for another program holding the name: a starting installer makes its
// (hidden) window right after taking the claim.
inline constexpr std::chrono::milliseconds kPatienceWithoutWindow{3000};

// A window that was made but does not show within this time is taken for
// stuck: its first picture can take seconds (a software renderer), not a
// minute.
inline constexpr std::chrono::milliseconds kPatienceForHiddenWindow{60000};

// The step after `sight`. A shown window wins over everything; a claim taken
// over, or a wait that failed, opens this installer's window; otherwise the
// start waits as long as the patience for what it saw lasts, then opens its
// own window rather than leave the user with nothing.
Step next_step(const Sight& sight);

}  // namespace single_instance

}  // namespace korvel
