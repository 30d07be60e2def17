#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "test_support.h"
#include "window/state/installer_app.h"

namespace {

using test::kSampleTotalBytes;
using test::RecordingRepaint;

// Fake installations: one that reports where it installed, one that fails.
std::string g_installed_into;
InstallOutcome fake_success(const std::string& target, ProgressCounter& progress,
                            RepaintRequester&) {
  g_installed_into = target;
  progress.add(1000);
  return InstallSummary{420, 0};
}
InstallOutcome fake_failure(const std::string&, ProgressCounter&, RepaintRequester&) {
  return InstallFailure{"KORVEL est peut-être ouvert"};
}

// Runs frames until the worker's outcome has been taken.
void run_frames_until_settled(InstallerApp& app, RecordingRepaint& repaint) {
  for (int i = 0; i < 2000 && std::holds_alternative<Installing>(app.stage); ++i) {
    collect_outcome(app, repaint);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(TransitionsTest, InstallerNeedsANonBlankFolder) {
  InstallerApp app(std::nullopt, kSampleTotalBytes);
  for (const char* text : {"", "   ", "\t\u00A0\u3000"}) {
    app.folder = text;
    EXPECT_FALSE(can_start_installation(app)) << text;
  }
  app.folder = "  x ";
  EXPECT_TRUE(can_start_installation(app));
}

TEST(TransitionsTest, InstallRetryInstallReusesCounterAndSlot) {
  InstallerApp app(std::nullopt, kSampleTotalBytes);
  auto repaint = std::make_shared<RecordingRepaint>();
  const auto counter = app.progress;
  const auto slot = app.outcome;
  app.folder = " \u00A0D:\\Logiciels\\KORVEL\t";
  app.progress->store(12345);  // left over from an earlier attempt

  start_installation(app, repaint, fake_failure);
  EXPECT_TRUE(std::holds_alternative<Installing>(app.stage));
  run_frames_until_settled(app, *repaint);
  ASSERT_TRUE(std::holds_alternative<Failed>(app.stage));
  EXPECT_EQ(std::get<Failed>(app.stage).failure.message, "KORVEL est peut-être ouvert");
  EXPECT_EQ(app.progress->load(), 0u);  // reset at start, nothing finished

  retry(app);
  EXPECT_TRUE(std::holds_alternative<ChooseFolder>(app.stage));
  EXPECT_EQ(app.folder, " \u00A0D:\\Logiciels\\KORVEL\t");  // text kept as typed

  start_installation(app, repaint, fake_success);
  run_frames_until_settled(app, *repaint);
  ASSERT_TRUE(std::holds_alternative<Done>(app.stage));
  EXPECT_EQ(std::get<Done>(app.stage).summary, (InstallSummary{420, 0}));
  EXPECT_EQ(g_installed_into, "D:\\Logiciels\\KORVEL");  // the trimmed folder
  EXPECT_EQ(app.progress->load(), 1000u);
  EXPECT_EQ(app.progress, counter);
  EXPECT_EQ(app.outcome, slot);
  EXPECT_FALSE(slot->take());  // emptied by the frame that took it
}

// Fake actions recording their calls.
int g_shortcut_calls, g_launch_calls;
bool g_shortcut_fails, g_launch_fails;
std::string g_action_folder;
platform::MaybeError fake_shortcut(std::string_view folder) {
  ++g_shortcut_calls;
  g_action_folder = folder;
  return g_shortcut_fails ? platform::MaybeError("Le raccourci sur le bureau n'a pas pu être créé.")
                          : std::nullopt;
}
platform::MaybeError fake_launch(std::string_view folder) {
  ++g_launch_calls;
  g_action_folder = folder;
  return g_launch_fails
             ? platform::MaybeError("KORVEL n'a pas pu être lancé : C:\\KORVEL\\vantorel.exe")
             : std::nullopt;
}

TEST(TransitionsTest, FinishRunsTheChosenActionsAndKeepsTheLastMessage) {
  const char* shortcut_message = "Le raccourci sur le bureau n'a pas pu être créé.";
  const char* launch_message = "KORVEL n'a pas pu être lancé : C:\\KORVEL\\vantorel.exe";
  const struct {
    bool shortcut, launch, shortcut_fails, launch_fails;
    int shortcut_calls, launch_calls;
    const char* message;  // nullptr: the window closes
  } cases[] = {
      {false, false, false, false, 0, 0, nullptr},
      {true, false, false, false, 1, 0, nullptr},
      {false, true, false, false, 0, 1, nullptr},
      {true, true, false, false, 1, 1, nullptr},
      {true, true, true, false, 1, 1, shortcut_message},  // launch still runs
      {true, true, false, true, 1, 1, launch_message},
      {true, true, true, true, 1, 1, launch_message},  // the launch's message wins
      {true, false, true, true, 1, 0, shortcut_message},
      {false, true, true, true, 0, 1, launch_message},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.shortcut) + std::to_string(c.launch) +
                 std::to_string(c.shortcut_fails) + std::to_string(c.launch_fails));
    InstallerApp app(std::nullopt, kSampleTotalBytes);
    app.folder = " C:\\KORVEL ";
    app.stage = Done{InstallSummary{420, 0}};
    app.create_shortcut = c.shortcut;
    app.launch_after = c.launch;
    g_shortcut_calls = g_launch_calls = 0;
    g_shortcut_fails = c.shortcut_fails;
    g_launch_fails = c.launch_fails;
    const bool close = finish_installation(app, {nullptr, fake_shortcut, fake_launch, nullptr});
    EXPECT_EQ(g_shortcut_calls, c.shortcut_calls);
    EXPECT_EQ(g_launch_calls, c.launch_calls);
    EXPECT_EQ(close, c.message == nullptr);
    if (c.message) {
      ASSERT_TRUE(std::holds_alternative<Failed>(app.stage));
      EXPECT_EQ(std::get<Failed>(app.stage).failure.message, c.message);
    } else {
      EXPECT_TRUE(std::holds_alternative<Done>(app.stage));
    }
    if (c.shortcut_calls + c.launch_calls > 0) {
      EXPECT_EQ(g_action_folder, "C:\\KORVEL");
    }
    // The choices survive, for a later attempt.
    EXPECT_EQ(app.create_shortcut, c.shortcut);
    EXPECT_EQ(app.launch_after, c.launch);
  }
}

}  // namespace

namespace {

TEST(TransitionsTest, EachStageHasItsButtonsFromTheRightEdge) {
  using enum ButtonLook;
  struct Expected {
    std::string label;
    ButtonLook look;
    bool enabled;
    Command command;
  };
  const struct {
    Stage stage;
    std::string folder;
    std::vector<Expected> buttons;
  } cases[] = {
      {ChooseFolder{},
       "C:\\KORVEL",
       {{"Installer", kPrimary, true, Command::kInstall},
        {"Annuler", kPlain, true, Command::kCancel}}},
      {ChooseFolder{},
       " \t",
       {{"Installer", kPrimary, false, Command::kInstall},
        {"Annuler", kPlain, true, Command::kCancel}}},
      {Installing{}, "C:\\KORVEL", {{"Installation…", kPrimary, false, Command::kNone}}},
      {Done{}, "C:\\KORVEL", {{"Terminer", kPrimary, true, Command::kFinish}}},
      {Failed{},
       "C:\\KORVEL",
       {{"Fermer", kPlain, true, Command::kClose}, {"Réessayer", kPrimary, true, Command::kRetry}}},
  };
  for (const auto& c : cases) {
    InstallerApp app(std::nullopt, kSampleTotalBytes);
    app.stage = c.stage;
    app.folder = c.folder;
    const std::vector<StageButton> buttons = stage_buttons(app);
    ASSERT_EQ(buttons.size(), c.buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      SCOPED_TRACE(c.buttons[i].label);
      EXPECT_EQ(buttons[i].label, c.buttons[i].label);
      EXPECT_EQ(buttons[i].look, c.buttons[i].look);
      EXPECT_EQ(buttons[i].enabled, c.buttons[i].enabled);
      EXPECT_EQ(buttons[i].command, c.buttons[i].command);
    }
  }
}

TEST(TransitionsTest, CommandsThatCloseAndOnesThatDoNot) {
  const WindowServices none{nullptr, nullptr, nullptr, nullptr};
  auto repaint = std::make_shared<RecordingRepaint>();
  InstallerApp app(std::nullopt, kSampleTotalBytes);
  EXPECT_TRUE(carry_out(app, Command::kCancel, none, repaint));
  EXPECT_TRUE(carry_out(app, Command::kClose, none, repaint));
  EXPECT_FALSE(carry_out(app, Command::kNone, none, repaint));
  app.folder = "   ";
  EXPECT_FALSE(carry_out(app, Command::kInstall, none, repaint));
  EXPECT_TRUE(std::holds_alternative<ChooseFolder>(app.stage)) << "a blank folder starts nothing";
  app.stage = Failed{InstallFailure{"x"}};
  EXPECT_FALSE(carry_out(app, Command::kRetry, none, repaint));
  EXPECT_TRUE(std::holds_alternative<ChooseFolder>(app.stage));
  app.stage = Done{};
  app.create_shortcut = app.launch_after = false;
  EXPECT_TRUE(carry_out(app, Command::kFinish, none, repaint)) << "nothing chosen: closes";
}

}  // namespace
