#include "window/transitions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class RecordingRepaint : public RepaintRequester {
 public:
  void request_repaint() override { ++now; }
  void request_repaint_after(std::chrono::nanoseconds) override { ++later; }
  std::atomic<int> now{0};
  std::atomic<int> later{0};
};

// Fake installations: one that reports where it installed, one that fails.
std::string g_installed_into;
InstallOutcome fake_success(const std::string& target, ProgressCounter& progress, RepaintRequester&) {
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
  InstallerApp app(std::nullopt, 89457657);
  for (const char* text : {"", "   ", "\t\u00A0\u3000"}) {
    app.folder = text;
    EXPECT_FALSE(can_start_installation(app)) << text;
  }
  app.folder = "  x ";
  EXPECT_TRUE(can_start_installation(app));
}

TEST(TransitionsTest, InstallRetryInstallReusesCounterAndSlot) {
  InstallerApp app(std::nullopt, 89457657);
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
ActionResult fake_shortcut(std::string_view folder) {
  ++g_shortcut_calls;
  g_action_folder = folder;
  return g_shortcut_fails ? ActionResult("Le raccourci sur le bureau n'a pas pu être créé.")
                          : std::nullopt;
}
ActionResult fake_launch(std::string_view folder) {
  ++g_launch_calls;
  g_action_folder = folder;
  return g_launch_fails ? ActionResult("KORVEL n'a pas pu être lancé : C:\\KORVEL\\vantorel.exe")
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
    InstallerApp app(std::nullopt, 89457657);
    app.folder = " C:\\KORVEL ";
    app.stage = Done{InstallSummary{420, 0}};
    app.create_shortcut = c.shortcut;
    app.launch_after = c.launch;
    g_shortcut_calls = g_launch_calls = 0;
    g_shortcut_fails = c.shortcut_fails;
    g_launch_fails = c.launch_fails;
    const bool close = finish_installation(app, {fake_shortcut, fake_launch});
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
