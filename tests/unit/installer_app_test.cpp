// ThreadSanitizer: these tests start threads.
// The window's state without any window: what it starts with, the worker's
// outcome taken by the frames, the bar's commands and the finishing
// sequence, with fake installations and actions.
#include "window/state/installer_app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

using namespace korvel;

namespace {

constexpr std::uint64_t kTotal = test::kSampleTotalBytes;
using test::RecordingRepaint;

std::string describe(const Stage& stage) {
  if (std::holds_alternative<ChooseFolder>(stage)) return "ChooseFolder";
  if (std::holds_alternative<Installing>(stage)) return "Installing";
  if (const auto* done = std::get_if<Done>(&stage)) {
    return "Done(" + std::to_string(done->summary.files_written) + "," +
           std::to_string(done->summary.symbols_kept) + ")";
  }
  return "Failed(" + std::get<Failed>(stage).failure.message + ")";
}

// Fake installations: one that reports where it installed, one that fails.
std::string g_installed_into;
InstallOutcome fake_success(const std::string& target, ProgressCounter& progress, RepaintRequester&,
                            const StopRequest&) {
  g_installed_into = target;
  progress.add(1000);
  return InstallSummary{420, 0};
}
InstallOutcome fake_failure(const std::string&, ProgressCounter&, RepaintRequester&,
                            const StopRequest&) {
  return InstallFailure{"KORVEL est peut-être ouvert"};
}

// Runs frames until the worker's outcome has been taken.
void run_frames_until_settled(InstallerApp& app, RecordingRepaint& repaint) {
  for (int i = 0; i < 2000 && std::holds_alternative<Installing>(app.stage); ++i) {
    collect_outcome(app, repaint);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(InstallerAppTest, StartsOnTheFolderPageWithTheDefaults) {
  InstallerApp app(std::nullopt, kTotal);
  EXPECT_EQ(app.folder, "C:\\KORVEL");
  EXPECT_EQ(describe(app.stage), "ChooseFolder");
  EXPECT_FALSE(app.logo.has_value());
  ASSERT_NE(app.progress, nullptr);
  EXPECT_EQ(app.progress->load(), 0u);
  ASSERT_NE(app.outcome, nullptr);
  EXPECT_FALSE(app.outcome->take().has_value());
  EXPECT_FALSE(app.outcome->poisoned());
  EXPECT_EQ(app.total_bytes, kTotal);
  EXPECT_TRUE(app.create_shortcut);
  EXPECT_TRUE(app.launch_after);

  InstallerApp with_banner(TextureId{42}, kTotal);
  ASSERT_TRUE(with_banner.logo.has_value());
  EXPECT_EQ(*with_banner.logo, TextureId{42});
}

TEST(InstallerAppTest, EachWindowHasItsOwnCounterAndSlot) {
  InstallerApp a(std::nullopt, kTotal);
  InstallerApp b(std::nullopt, kTotal);
  EXPECT_NE(a.progress, b.progress);
  EXPECT_NE(a.outcome, b.outcome);
}

TEST(InstallerAppTest, CollectOutcomeByStageAndSlot) {
  enum class Slot { Empty, Summary, Failure, Poisoned };
  struct Case {
    const char* name;
    Stage stage;
    Slot slot;
    std::string stage_after;
    bool asks_50ms;
    bool slot_emptied;  // the value put in is gone
  };
  const std::vector<Case> cases = {
      {"installing, nothing yet", Installing{}, Slot::Empty, "Installing", true, false},
      {"installing, summary", Installing{}, Slot::Summary, "Done(420,0)", false, true},
      {"installing, failure", Installing{}, Slot::Failure, "Failed(disque plein)", false, true},
      {"installing, poisoned", Installing{}, Slot::Poisoned, "Installing", true, false},
      {"folder page ignores the slot", ChooseFolder{}, Slot::Summary, "ChooseFolder", false, false},
      {"folder page, nothing", ChooseFolder{}, Slot::Empty, "ChooseFolder", false, false},
      {"done ignores the slot", Done{{54, 366}}, Slot::Failure, "Done(54,366)", false, false},
      {"failed ignores the slot", Failed{{"avant"}}, Slot::Summary, "Failed(avant)", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerApp app(std::nullopt, kTotal);
    const auto slot = app.outcome;
    app.stage = c.stage;
    switch (c.slot) {
      case Slot::Empty: break;
      case Slot::Summary: ASSERT_TRUE(slot->put(InstallSummary{420, 0})); break;
      case Slot::Failure: ASSERT_TRUE(slot->put(InstallFailure{"disque plein"})); break;
      case Slot::Poisoned: slot->poison(); break;
    }
    RecordingRepaint repaint;
    collect_outcome(app, repaint);

    EXPECT_EQ(describe(app.stage), c.stage_after);
    if (c.asks_50ms) {
      ASSERT_EQ(repaint.requests().size(), 1u);
      EXPECT_FALSE(repaint.requests()[0].at_once);
      EXPECT_EQ(repaint.requests()[0].delay, std::chrono::nanoseconds(50'000'000));
    } else {
      EXPECT_TRUE(repaint.requests().empty());
    }
    // The same slot stays with the window for the next attempt.
    EXPECT_EQ(app.outcome, slot);
    if (c.slot == Slot::Summary || c.slot == Slot::Failure) {
      EXPECT_EQ(!slot->take().has_value(), c.slot_emptied);
    }
  }
}

TEST(InstallerAppTest, TheFrameAfterTheOutcomeLeavesTheSlotAlone) {
  InstallerApp app(std::nullopt, kTotal);
  app.stage = Installing{};
  ASSERT_TRUE(app.outcome->put(InstallSummary{420, 0}));
  RecordingRepaint repaint;
  collect_outcome(app, repaint);
  ASSERT_EQ(describe(app.stage), "Done(420,0)");

  // Whatever lands in the slot later is not the window's business any more.
  ASSERT_TRUE(app.outcome->put(InstallFailure{"tardif"}));
  collect_outcome(app, repaint);
  EXPECT_EQ(describe(app.stage), "Done(420,0)");
  EXPECT_TRUE(repaint.requests().empty());
  EXPECT_TRUE(app.outcome->take().has_value());
}

TEST(InstallerAppTest, WhileInstallingEveryEmptyFrameAsksAgain) {
  InstallerApp app(std::nullopt, kTotal);
  app.stage = Installing{};
  RecordingRepaint repaint;
  for (int frame = 0; frame < 3; ++frame) collect_outcome(app, repaint);
  EXPECT_EQ(repaint.requests().size(), 3u);
  ASSERT_TRUE(app.outcome->put(InstallFailure{"fin"}));
  collect_outcome(app, repaint);
  collect_outcome(app, repaint);
  EXPECT_EQ(repaint.requests().size(), 3u);
  EXPECT_EQ(describe(app.stage), "Failed(fin)");
}

TEST(InstallerAppTest, TrimmedFolderDropsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string folder;
    std::string trimmed;
  };
  const std::vector<Case> cases = {
      {"C:\\KORVEL", "C:\\KORVEL"},
      {"  C:\\KORVEL\t\r\n", "C:\\KORVEL"},
      {"\u00A0\u3000D:\\Logiciels\\KORVEL\u202F\u2029", "D:\\Logiciels\\KORVEL"},
      {" D:\\Mes logiciels\\KORVEL ", "D:\\Mes logiciels\\KORVEL"},  // inner spaces stay
      {"\u200BE:\\KORVEL", "\u200BE:\\KORVEL"},  // zero-width space is not white space
      {" \u0085 ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    InstallerApp app(std::nullopt, kTotal);
    app.folder = c.folder;
    EXPECT_EQ(app.trimmed_folder(), c.trimmed) << "folder: " << c.folder;
    EXPECT_EQ(app.folder, c.folder);  // the field keeps what was typed
  }
}

TEST(InstallerAppTest, InstallerNeedsANonBlankFolder) {
  InstallerApp app(std::nullopt, kTotal);
  for (const char* text : {"", "   ", "\t\u00A0\u3000"}) {
    app.folder = text;
    EXPECT_FALSE(can_start_installation(app)) << text;
  }
  app.folder = "  x ";
  EXPECT_TRUE(can_start_installation(app));
}

TEST(InstallerAppTest, InstallRetryInstallReusesCounterAndSlot) {
  InstallerApp app(std::nullopt, kTotal);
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

TEST(InstallerAppTest, FinishRunsTheChosenActionsAndKeepsTheLastMessage) {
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
    InstallerApp app(std::nullopt, kTotal);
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

TEST(InstallerAppTest, EachStageHasItsButtonsFromTheRightEdge) {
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
    InstallerApp app(std::nullopt, kTotal);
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

TEST(InstallerAppTest, CommandsThatCloseAndOnesThatDoNot) {
  const WindowServices none{nullptr, nullptr, nullptr, nullptr};
  auto repaint = std::make_shared<RecordingRepaint>();
  InstallerApp app(std::nullopt, kTotal);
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

TEST(InstallerAppTest, ClosingWaitsOnlyForARunningInstallation) {
  // Whatever asks (the close box, Alt+F4, the quit message, a page's
  // button), in each stage.
  enum class Slot { Empty, Poisoned };
  struct Case {
    const char* name;
    Stage stage;
    Slot slot;
    Closing expected;
  };
  const std::vector<Case> cases = {
      {"folder page", ChooseFolder{}, Slot::Empty, Closing::kNow},
      {"installing", Installing{}, Slot::Empty, Closing::kAfterInstallation},
      {"done", Done{{420, 0}}, Slot::Empty, Closing::kNow},
      {"failed", Failed{{"disque plein"}}, Slot::Empty, Closing::kNow},
      // A poisoned slot is never written again: no outcome would end a wait.
      {"installing, poisoned slot", Installing{}, Slot::Poisoned, Closing::kNow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerApp app(std::nullopt, kTotal);
    app.stage = c.stage;
    if (c.slot == Slot::Poisoned) app.outcome->poison();
    const std::string before = describe(app.stage);
    EXPECT_EQ(close_window(app), c.expected);
    EXPECT_EQ(app.stop->requested(), c.expected == Closing::kAfterInstallation)
        << "the installation is asked to stop exactly when the window waits for it";
    EXPECT_EQ(describe(app.stage), before) << "the outcome, not the close, ends the stage";
  }
}

// An installation of three "files" that looks for a stop between two of
// them, as the real one does, and waits in the second until `release`.
std::atomic<bool> g_release{false};
std::atomic<int> g_files_done{0};
constexpr const char* kStoppedHere = "arrêtée entre deux fichiers";
InstallOutcome stoppable(const std::string&, ProgressCounter& progress, RepaintRequester&,
                         const StopRequest& stop) {
  for (int file = 0; file < 3; ++file) {
    if (stop.requested()) return InstallFailure{kStoppedHere};
    if (file == 1) {
      for (int i = 0; i < 5000 && !g_release; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    progress.add(1);
    ++g_files_done;
  }
  return InstallSummary{3, 0};
}

TEST(InstallerAppTest, ClosedWhileInstallingTheWorkerFinishesItsFileThenStops) {
  g_release = false;
  g_files_done = 0;
  InstallerApp app(std::nullopt, kTotal);
  auto repaint = std::make_shared<RecordingRepaint>();
  start_installation(app, repaint, stoppable);
  for (int i = 0; i < 5000 && app.progress->load() < 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(app.progress->load(), 1u) << "the worker is in its second file";

  ASSERT_EQ(close_window(app), Closing::kAfterInstallation);
  collect_outcome(app, *repaint);
  EXPECT_EQ(describe(app.stage), "Installing") << "no outcome while the file is written";
  g_release = true;
  run_frames_until_settled(app, *repaint);
  EXPECT_EQ(describe(app.stage), std::string("Failed(") + kStoppedHere + ")");
  EXPECT_EQ(g_files_done, 2) << "the file being written was finished, the next never begun";
}

}  // namespace
