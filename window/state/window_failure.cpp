#include "window/state/window_failure.h"

#include <variant>

#include "engine/window_texts.h"
#include "platform/text.h"

namespace korvel {

namespace window_failure {

namespace {

const char* reason(Trouble why) {
  switch (why) {
    case Trouble::kNoWindow: return window_texts::kNoWindowReason;
    case Trouble::kNoDirect3D: return window_texts::kNoDirect3DReason;
    case Trouble::kDrawingStopped: return window_texts::kDrawingStoppedReason;
  }
  return window_texts::kNoDirect3DReason;
}

std::string detail_line(std::string_view detail) {
  return std::string(window_texts::kDetailLabel) + std::string(detail);
}

// First line and reason, what else the person must know, the way without
// the window, the detail.
Report failure(Trouble why, const std::string& more, std::string_view detail) {
  std::string text = std::string(window_texts::kCannotOpen) + "\n" + reason(why) + "\n\n";
  if (!more.empty()) text += more + "\n\n";
  text += std::string(window_texts::kWithoutWindow) + "\n" + window_texts::kWithoutWindowCommand +
          "\n\n";
  text += detail_line(detail);
  return {std::move(text), 1};
}

}  // namespace

bool can_be_seen(std::optional<bool> station_visible) { return station_visible.value_or(true); }

Report cannot_open(Trouble why, std::string_view detail) { return failure(why, "", detail); }

Report stopped_drawing(const InstallerApp& app, std::string_view detail) {
  if (std::holds_alternative<Done>(app.stage)) {
    return {platform::format_message(window_texts::kInstalledIn, app.trimmed_folder()) + "\n" +
                window_texts::kChoicesNotMade + "\n\n" + detail_line(detail),
            0};
  }
  std::string more;
  if (const auto* failed = std::get_if<Failed>(&app.stage)) {
    more = std::string(window_texts::kNotCompleted) + "\n" + failed->failure.message;
  }
  return failure(Trouble::kDrawingStopped, more, detail);
}

}  // namespace window_failure

}  // namespace korvel
