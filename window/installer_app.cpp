#include "window/installer_app.h"

#include <utility>

#include "platform/text.h"

InstallerApp::InstallerApp(std::optional<TextureId> logo_texture, std::uint64_t package_total_bytes)
    : logo(logo_texture), total_bytes(package_total_bytes) {}

std::string InstallerApp::trimmed_folder() const { return text::trim_unicode_whitespace(folder); }

void collect_outcome(InstallerApp& app, RepaintRequester& repaint) {
  if (!std::holds_alternative<Installing>(app.stage)) return;
  // take() holds the slot's lock only while moving the value out; the stage
  // changes after it is released.
  std::optional<InstallOutcome> outcome = app.outcome->take();
  if (!outcome) {
    repaint.request_repaint_after(kInstallingFramePeriod);
    return;
  }
  if (auto* summary = std::get_if<InstallSummary>(&*outcome)) {
    app.stage = Done{*summary};
  } else {
    app.stage = Failed{std::move(std::get<InstallFailure>(*outcome))};
  }
}
