#include "window/state/installer_app.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"
#include "window/state/title_and_size.h"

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

}  // namespace

TEST(WindowStateTest, StartsOnTheFolderPageWithTheDefaults) {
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

TEST(WindowStateTest, EachWindowHasItsOwnCounterAndSlot) {
  InstallerApp a(std::nullopt, kTotal);
  InstallerApp b(std::nullopt, kTotal);
  EXPECT_NE(a.progress, b.progress);
  EXPECT_NE(a.outcome, b.outcome);
}

TEST(WindowStateTest, CollectOutcomeByStageAndSlot) {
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

TEST(WindowStateTest, TheFrameAfterTheOutcomeLeavesTheSlotAlone) {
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

TEST(WindowStateTest, WhileInstallingEveryEmptyFrameAsksAgain) {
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

TEST(WindowStateTest, TrimmedFolderDropsUnicodeWhiteSpaceOnly) {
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

TEST(WindowStateTest, TitleAndVersionLabel) {
  EXPECT_EQ(title_and_size::window_title(), "Installation de KORVEL 0.8.1");
  EXPECT_EQ(title_and_size::version_label(), "Version 0.8.1");
  EXPECT_STREQ(title_and_size::kApplicationName, "KORVEL_Setup");
}
