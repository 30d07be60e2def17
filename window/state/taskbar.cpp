#include "window/state/taskbar.h"

#include <cmath>
#include <variant>

#include "window/state/page_logic.h"

namespace korvel {

TaskbarProgress taskbar_progress(const InstallerApp& app) {
  using State = TaskbarProgress::State;
  if (std::holds_alternative<Installing>(app.stage)) {
    const float fraction = progress_fraction(app.progress->load(), app.total_bytes);
    return {State::kNormal,
            static_cast<std::uint32_t>(std::floor(fraction * kTaskbarProgressTotal))};
  }
  if (std::holds_alternative<Failed>(app.stage)) return {State::kError, kTaskbarProgressTotal};
  return {};
}

TaskbarReport::Changes TaskbarReport::after_step(const InstallerApp& app, bool foreground) {
  Changes changes;
  const TaskbarProgress now = taskbar_progress(app);
  if (shown_ != now) {
    changes.show = now;
    shown_ = now;
  }
  const bool installing = std::holds_alternative<Installing>(app.stage);
  changes.flash = installing_ && !installing && !foreground;
  installing_ = installing;
  return changes;
}

}  // namespace korvel
