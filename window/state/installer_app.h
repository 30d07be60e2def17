// The installer window's state, its stages and what changes them: the
// buttons, the installation's worker and outcome, the finishing sequence.
// Portable, so that the tests drive it without a window.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/install.h"
#include "engine/progress.h"
#include "engine/repaint.h"
#include "engine/worker.h"
#include "platform/error.h"
#include "window/state/page_logic.h"

namespace korvel {

// The stages of the window. Each decides the page of the central area and the
// buttons of the bar.
struct ChooseFolder {
  bool operator==(const ChooseFolder&) const = default;
};
struct Installing {
  bool operator==(const Installing&) const = default;
};
struct Done {
  InstallSummary summary;
  bool operator==(const Done&) const = default;
};
struct Failed {
  InstallFailure failure;
  bool operator==(const Failed&) const = default;
};
using Stage = std::variant<ChooseFolder, Installing, Done, Failed>;

// The page the central area draws, one per stage.
enum class Page { kFolder, kProgress, kCompletion, kFailure };

// The page `stage` draws. A stage added to Stage has no page until one is
// given here: the compiler says so, and then at every switch on Page.
Page page_of(const Stage& stage);

// Lets std::visit on a Stage take one lambda per stage:
// std::visit(PerStage{[](const ChooseFolder&) {...}, ...}, app.stage).
template <typename... Ts>
struct PerStage : Ts... {
  using Ts::operator()...;
};
template <typename... Ts>
PerStage(Ts...) -> PerStage<Ts...>;

// A texture the renderer made, as the GUI toolkit names it. Opaque here.
enum class TextureId : std::uint64_t {};

// While installing, the window asks for a frame this often even when the
// worker reports nothing.
inline constexpr std::chrono::nanoseconds kInstallingFramePeriod = std::chrono::milliseconds(50);

// What the window asks of the world outside it. The program passes the real
// ones (the built-in package, PowerShell, the process launcher, the system's
// folder dialog); the tests pass fakes.
struct WindowServices {
  // The installation a worker runs, on the worker's thread.
  InstallFunction install;
  // The post-installation actions, on the GUI thread: nothing on success,
  // otherwise the message to show.
  std::function<platform::MaybeError(std::string_view trimmed_folder)> create_shortcut;
  std::function<platform::MaybeError(std::string_view trimmed_folder)> launch;
  // "Parcourir…", on the GUI thread.
  FolderPicker pick_folder;
};

// Owned by the window's frame loop and touched by the GUI thread only;
// `progress`, `stop` and `outcome` are shared with the workers it starts, and
// are the same objects for every attempt, retries included.
struct InstallerApp {
  // The window's starting state; `logo` is the banner texture, or none when
  // the banner could not be decoded. `total_bytes` is the sum of the sizes
  // of the package's files.
  InstallerApp(std::optional<TextureId> logo, std::uint64_t total_bytes);

  std::string folder = "C:\\KORVEL";  // the folder field, as typed
  Stage stage = ChooseFolder{};
  std::optional<TextureId> logo;
  std::shared_ptr<ProgressCounter> progress = std::make_shared<ProgressCounter>();
  // Set when the window closes during an installation (no attempt follows).
  std::shared_ptr<StopRequest> stop = std::make_shared<StopRequest>();
  std::shared_ptr<OutcomeSlot> outcome = std::make_shared<OutcomeSlot>();
  std::uint64_t total_bytes = 0;
  bool create_shortcut = true;
  bool launch_after = true;

  // `folder` without Unicode white space at either end: the one form used as
  // the installation target and by every test of the folder.
  std::string trimmed_folder() const;
};

// The texts of the window that come from outside the program, and so may hold
// any letter: the folder field (the pages show a part of it) and the message
// of a failure (paths, and the system's messages in the user's language).
std::vector<std::string_view> outside_texts(const InstallerApp& app);

// The state step at the start of every frame. While `Installing`, takes the
// worker's outcome out of the slot and moves to `Done` or `Failed`; when the
// slot is empty (or poisoned) asks `repaint` for a frame
// kInstallingFramePeriod later instead. Does nothing in the other stages.
void collect_outcome(InstallerApp& app, RepaintRequester& repaint);

// What closing the window does.
enum class Closing {
  kNow,                // the frame loop ends at once, and the process with it
  kAfterInstallation,  // the installation was asked to stop at its next file
                       // boundary: the window hides and waits for its outcome
};

// The window is asked to close: by its close box (or Alt+F4, which the
// system turns into the same request), the thread's quit message or a
// page's button, all alike. While an installation runs, asks it to
// stop (app.stop) and says kAfterInstallation: the process may not end in the
// middle of a file. A slot that is poisoned will never hold an outcome:
// nothing to wait for. In every other stage, kNow. The stage is left as it
// is; the outcome that ends the wait is taken by collect_outcome.
Closing close_window(InstallerApp& app);

// What activating a control asks for: a button of the bar, "Parcourir…" or
// one of the completion page's boxes.
enum class Command {
  kInstall,         // "Installer": start the installation
  kCancel,          // "Annuler": close the window
  kFinish,          // "Terminer": the post-installation actions, then close
  kClose,           // "Fermer": close the window
  kRetry,           // "Réessayer": back to the folder page
  kBrowse,          // "Parcourir…": the folder dialog replaces the folder text
  kToggleShortcut,  // the box of the desktop shortcut
  kToggleLaunch,    // the box of the launch
  kNone,            // "Installation…", texts, the field: nothing
};

// The two looks of the bar's buttons.
enum class ButtonLook { kPrimary, kPlain };

struct StageButton {
  const char* label;
  ButtonLook look;
  bool enabled;
  Command command;
};

// The buttons of the current stage, in the order they are placed: the first
// at the right edge of the bar, each further one to the left of the previous.
std::vector<StageButton> stage_buttons(const InstallerApp& app);

// Carries out `command` within the frame in which its control was
// activated, so that what is drawn after it already shows the new state. A
// worker started here takes a share of `repaint`; "Parcourir…" blocks until
// the dialog closes. Returns true when the window must close.
bool carry_out(InstallerApp& app, Command command, const WindowServices& services,
               const std::shared_ptr<RepaintRequester>& repaint);

// Whether "Installer" can be pressed: the trimmed folder text is not empty.
bool can_start_installation(const InstallerApp& app);

// "Installer": copies the trimmed folder for the worker, sets the counter to
// 0, moves to `Installing` and starts one detached worker running `install`.
void start_installation(InstallerApp& app, std::shared_ptr<RepaintRequester> repaint,
                        InstallFunction install);

// "Réessayer": back to the folder page; the failure message is dropped, the
// folder text, the two choices and the counter keep their values.
void retry(InstallerApp& app);

// "Terminer": the shortcut if chosen, then the launch if chosen (also after a
// failed shortcut; its message then wins). Returns true when the window must
// close (nothing failed); otherwise the stage is `Failed` with the message.
bool finish_installation(InstallerApp& app, const WindowServices& services);

}  // namespace korvel
