// The installer window's own state: the folder text, the current stage, the
// two completion choices and the handles shared with an installation worker.
// Portable, with no GUI toolkit: the drawing code reads and writes it, and the
// tests drive it without a window.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "engine/install.h"
#include "engine/progress.h"
#include "engine/repaint.h"
#include "engine/worker.h"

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

// A texture the renderer made, as the GUI toolkit names it. Opaque here.
enum class TextureId : std::uint64_t {};

// While installing, the window asks for a frame this often even when the
// worker reports nothing.
inline constexpr std::chrono::nanoseconds kInstallingFramePeriod = std::chrono::milliseconds(50);

// Owned by the window's frame loop and touched by the GUI thread only;
// `progress` and `outcome` are shared with the workers it starts, and are the
// same objects for every attempt, retries included.
struct InstallerApp {
  // The window's starting state; `logo` is the banner texture, or none when
  // the banner could not be decoded. `total_bytes` is the sum of the sizes
  // of the package's files.
  InstallerApp(std::optional<TextureId> logo, std::uint64_t total_bytes);

  std::string folder = "C:\\KORVEL";  // the folder field, as typed
  Stage stage = ChooseFolder{};
  std::optional<TextureId> logo;
  std::shared_ptr<ProgressCounter> progress = std::make_shared<ProgressCounter>();
  std::shared_ptr<OutcomeSlot> outcome = std::make_shared<OutcomeSlot>();
  std::uint64_t total_bytes = 0;
  bool create_shortcut = true;
  bool launch_after = true;

  // `folder` without Unicode white space at either end: the one form used as
  // the installation target and by every test of the folder.
  std::string trimmed_folder() const;
};

// The state step at the start of every frame. While `Installing`, takes the
// worker's outcome out of the slot and moves to `Done` or `Failed`; when the
// slot is empty (or poisoned) asks `repaint` for a frame
// kInstallingFramePeriod later instead. Does nothing in the other stages.
void collect_outcome(InstallerApp& app, RepaintRequester& repaint);
