// The window's bar and central page drawn in a GUI context with no window,
// with fake installations, actions and folder dialog that record what they
// were asked: what the tests of the pages and of the window's controls share.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "headless_gui.h"
#include "imgui.h"
#include "test_support.h"
#include "window/state/installer_app.h"
#include "window/state/page_logic.h"

namespace test {

using namespace korvel;

// Fake installation and actions, recording what they were asked.
inline std::string g_installed_into;
inline int g_shortcuts = 0;
inline int g_launches = 0;
inline InstallOutcome fake_install(const std::string& target, ProgressCounter&, RepaintRequester&,
                                   const StopRequest&) {
  g_installed_into = target;
  return InstallSummary{420, 0};
}
inline platform::MaybeError fake_shortcut(std::string_view) {
  ++g_shortcuts;
  return std::nullopt;
}
inline platform::MaybeError fake_launch(std::string_view folder) {
  ++g_launches;
  return "KORVEL n'a pas pu être lancé : " + std::string(folder) + "\\vantorel.exe";
}

// A folder dialog that must not open.
inline std::optional<std::string> no_dialog(const std::string&, const std::string&) {
  ADD_FAILURE() << "the folder dialog opened";
  return std::nullopt;
}

inline const WindowServices kFakeServices{fake_install, fake_shortcut, fake_launch, no_dialog};

// A GUI context the size of the window whose frames draw the bar's buttons
// then the central page, as the window's frame does, with fake services.
class PageGui : public HeadlessGui {
 public:
  void frame(InstallerApp& app, const FolderPicker& pick = no_dialog) {
    bar_and_page(app, with_picker(pick));
  }
  void click(InstallerApp& app, ImVec2 at, int button = 0, const FolderPicker& pick = no_dialog) {
    HeadlessGui::click(app, at, with_picker(pick), button);
  }
  void key(InstallerApp& app, int key, bool shift = false, const FolderPicker& pick = no_dialog) {
    HeadlessGui::key(app, key, with_picker(pick), shift);
  }
  // Characters typed between two frames, then the frame.
  void type(InstallerApp& app, const char* text, const FolderPicker& pick = no_dialog) {
    ImGui::GetIO().AddInputCharactersUTF8(text);
    frame(app, pick);
  }
  // A frame `seconds` after the one before.
  void later(InstallerApp& app, float seconds) {
    ImGui::GetIO().DeltaTime = seconds;
    frame(app);
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
  }
  // The control that has the keyboard focus in the last record, by name.
  std::string focused() const {
    const auto i = controls.focused_index();
    return i ? controls.record()[*i].name : "-";
  }
  const Control& control(Role role, const std::string& name) const {
    const Control* c = controls.find(role, name);
    EXPECT_NE(c, nullptr) << name;
    static const Control none;
    return c != nullptr ? *c : none;
  }

 private:
  static WindowServices with_picker(const FolderPicker& pick) {
    WindowServices services = kFakeServices;
    services.pick_folder = pick;
    return services;
  }
};

// Takes the worker's outcome as the frames would, once it is there.
inline void wait_for_outcome(InstallerApp& app) {
  RecordingRepaint repaint;
  for (int i = 0; i < 2000 && std::holds_alternative<Installing>(app.stage); ++i) {
    collect_outcome(app, repaint);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

inline bool has(const std::string& log, const std::string& text) {
  return log.find(text) != std::string::npos;
}

// The folder dialog, as "Parcourir…" runs it.
inline std::string g_dialog_title;
inline std::string g_dialog_start;
inline std::optional<std::string> g_dialog_answer;
inline std::optional<std::string> fake_dialog(const std::string& title, const std::string& start) {
  g_dialog_title = title;
  g_dialog_start = start;
  return g_dialog_answer;
}

}  // namespace test
