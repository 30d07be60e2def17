#include "window/state/installer_app.h"

#include <utility>

#include "engine/window_texts.h"
#include "platform/text.h"
#include "window/state/page_logic.h"

namespace korvel {

InstallerApp::InstallerApp(std::optional<TextureId> logo_texture, std::uint64_t package_total_bytes)
    : logo(logo_texture), total_bytes(package_total_bytes) {}

Page page_of(const Stage& stage) {
  return std::visit(PerStage{
                        [](const ChooseFolder&) { return Page::kFolder; },
                        [](const Installing&) { return Page::kProgress; },
                        [](const Done&) { return Page::kCompletion; },
                        [](const Failed&) { return Page::kFailure; },
                    },
                    stage);
}

std::string InstallerApp::trimmed_folder() const {
  return platform::trim_unicode_whitespace(folder);
}

std::vector<std::string_view> outside_texts(const InstallerApp& app) {
  std::vector<std::string_view> texts{app.folder};
  if (const auto* failed = std::get_if<Failed>(&app.stage))
    texts.push_back(failed->failure.message);
  return texts;
}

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

Closing close_window(InstallerApp& app) {
  if (!std::holds_alternative<Installing>(app.stage) || app.outcome->poisoned()) {
    return Closing::kNow;
  }
  app.stop->request();
  return Closing::kAfterInstallation;
}

std::vector<StageButton> stage_buttons(const InstallerApp& app) {
  using enum ButtonLook;
  return std::visit(
      PerStage{
          [&](const ChooseFolder&) -> std::vector<StageButton> {
            return {
                {window_texts::kInstall, kPrimary, can_start_installation(app), Command::kInstall},
                {window_texts::kCancel, kPlain, true, Command::kCancel}};
          },
          // Nothing stops a running installation.
          [](const Installing&) -> std::vector<StageButton> {
            return {{window_texts::kInstallingButton, kPrimary, false, Command::kNone}};
          },
          [](const Done&) -> std::vector<StageButton> {
            return {{window_texts::kFinish, kPrimary, true, Command::kFinish}};
          },
          [](const Failed&) -> std::vector<StageButton> {
            return {{window_texts::kClose, kPlain, true, Command::kClose},
                    {window_texts::kRetry, kPrimary, true, Command::kRetry}};
          },
      },
      app.stage);
}

bool carry_out(InstallerApp& app, Command command, const WindowServices& services,
               const std::shared_ptr<RepaintRequester>& repaint) {
  switch (command) {
    case Command::kInstall:
      if (can_start_installation(app)) start_installation(app, repaint, services.install);
      return false;
    case Command::kCancel:
    case Command::kClose: return true;
    case Command::kFinish:
      // Blocks while the shortcut's PowerShell runs.
      return finish_installation(app, services);
    case Command::kRetry: retry(app); return false;
    case Command::kBrowse:
      if (std::optional<std::string> picked =
              browse_for_folder(app.trimmed_folder(), services.pick_folder)) {
        app.folder = std::move(*picked);
      }
      return false;
    case Command::kToggleShortcut: app.create_shortcut = !app.create_shortcut; return false;
    case Command::kToggleLaunch: app.launch_after = !app.launch_after; return false;
    case Command::kNone: return false;
  }
  return false;
}

bool can_start_installation(const InstallerApp& app) { return !app.trimmed_folder().empty(); }

void start_installation(InstallerApp& app, std::shared_ptr<RepaintRequester> repaint,
                        InstallFunction install) {
  std::string target = app.trimmed_folder();
  app.progress->store(0);
  app.stage = Installing{};
  start_installation_worker(std::move(target), app.progress, app.stop, app.outcome,
                            std::move(repaint), install);
}

void retry(InstallerApp& app) { app.stage = ChooseFolder{}; }

bool finish_installation(InstallerApp& app, const WindowServices& services) {
  const std::string folder = app.trimmed_folder();
  platform::MaybeError held;
  if (app.create_shortcut) held = services.create_shortcut(folder);
  if (app.launch_after) {
    if (platform::MaybeError launched = services.launch(folder)) held = std::move(launched);
  }
  if (!held) return true;
  app.stage = Failed{InstallFailure{std::move(*held)}};
  return false;
}

}  // namespace korvel
