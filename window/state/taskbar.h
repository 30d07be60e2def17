// What the window's taskbar button tells of an installation, decided from
// the window's state without any system call; the Windows shell hands it to
// the taskbar (taskbar_button_win32.h).
#pragma once

#include <cstdint>
#include <optional>

#include "window/state/installer_app.h"

namespace korvel {

struct TaskbarProgress {
  enum class State {
    kNone,    // no progress on the button
    kNormal,  // the part done, in the normal colour
    kError,   // a red bar: the attempt failed
  };
  State state = State::kNone;
  // The part done, out of kTaskbarProgressTotal (kNormal and kError only).
  std::uint32_t done = 0;

  bool operator==(const TaskbarProgress&) const = default;
};

// The button's progress is told in thousandths: finer than any taskbar
// button shows, coarse enough that a frame rarely has news for it.
inline constexpr std::uint32_t kTaskbarProgressTotal = 1000;

// What the button shows for the window's state. While installing, the part
// of the package dealt with (as the progress page computes it); on the
// failure page a full red bar (a failure that came before the first file
// would otherwise show as an empty bar); on the other pages nothing, so that
// a completed installation clears the button.
TaskbarProgress taskbar_progress(const InstallerApp& app);

// Follows the window's state from one state step to the next and says what
// to tell the taskbar. GUI thread only.
class TaskbarReport {
 public:
  struct Changes {
    // What the button must show now; none when it already shows it.
    std::optional<TaskbarProgress> show;
    // The installation has just ended while the window was not in the
    // foreground (minimised, or another program in front).
    bool flash = false;
  };

  // After each state step, drawn or not. `foreground`: the window is the
  // one the user is working in.
  Changes after_step(const InstallerApp& app, bool foreground);

  // The system (re)created the taskbar button, which then shows nothing:
  // the next step tells it the state again.
  void button_created() { shown_.reset(); }

 private:
  std::optional<TaskbarProgress> shown_;
  bool installing_ = false;
};

}  // namespace korvel
