#include "window/state/taskbar.h"

#include <gtest/gtest.h>

#include <optional>

#include "test_support.h"

using namespace korvel;

namespace {

constexpr std::uint64_t kTotal = test::kSampleTotalBytes;
using State = TaskbarProgress::State;

TEST(TaskbarTest, WhatTheButtonShowsForEachStage) {
  const struct Case {
    const char* name;
    Stage stage;
    std::uint64_t counter;
    TaskbarProgress expected;
  } cases[] = {
      {"folder page", ChooseFolder{}, 0, {State::kNone, 0}},
      {"installing, nothing yet", Installing{}, 0, {State::kNormal, 0}},
      {"installing, a third", Installing{}, kTotal / 3, {State::kNormal, 333}},
      {"installing, 99.95 per cent is not done",
       Installing{},
       kTotal - kTotal / 2000,
       {State::kNormal, 999}},
      {"installing, all", Installing{}, kTotal, {State::kNormal, 1000}},
      {"installing, past the total", Installing{}, kTotal + 5, {State::kNormal, 1000}},
      {"done clears the button", Done{{420, 0}}, kTotal, {State::kNone, 0}},
      {"failed before the first file: a full red bar",
       Failed{{"refusé"}},
       0,
       {State::kError, 1000}},
      {"failed halfway", Failed{{"disque plein"}}, kTotal / 2, {State::kError, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerApp app(std::nullopt, kTotal);
    app.stage = c.stage;
    app.progress->store(c.counter);
    EXPECT_EQ(taskbar_progress(app), c.expected);
  }
}

TEST(TaskbarTest, TheReportSendsOnlyNewsAndFlashesWhenAnInstallationEndsUnseen) {
  struct Step {
    const char* name;
    Stage stage;
    std::uint64_t counter;
    bool foreground;
    std::optional<TaskbarProgress> show;
    bool flash;
  };
  const Step foreground_run[] = {
      {"the window opens", ChooseFolder{}, 0, true, TaskbarProgress{}, false},
      {"a frame more, no news", ChooseFolder{}, 0, true, std::nullopt, false},
      {"Installer", Installing{}, 0, true, TaskbarProgress{State::kNormal, 0}, false},
      {"a few bytes, below a thousandth", Installing{}, 1000, true, std::nullopt, false},
      {"halfway", Installing{}, kTotal / 2, false, TaskbarProgress{State::kNormal, 500}, false},
      {"done while in front", Done{{420, 0}}, kTotal, true, TaskbarProgress{}, false},
      {"the shortcut fails", Failed{{"raccourci"}}, kTotal, false,
       TaskbarProgress{State::kError, 1000}, false},
      {"Réessayer", ChooseFolder{}, kTotal, true, TaskbarProgress{}, false},
      {"Installer again", Installing{}, 0, true, TaskbarProgress{State::kNormal, 0}, false},
      {"failed while another program is in front", Failed{{"ouvert"}}, 10, false,
       TaskbarProgress{State::kError, 1000}, true},
      {"a frame more, no second flash", Failed{{"ouvert"}}, 10, false, std::nullopt, false},
  };
  TaskbarReport report;
  InstallerApp app(std::nullopt, kTotal);
  for (const Step& s : foreground_run) {
    SCOPED_TRACE(s.name);
    app.stage = s.stage;
    app.progress->store(s.counter);
    const TaskbarReport::Changes changes = report.after_step(app, s.foreground);
    EXPECT_EQ(changes.show, s.show);
    EXPECT_EQ(changes.flash, s.flash);
  }
}

TEST(TaskbarTest, DoneWhileMinimisedFlashesAndANewButtonIsToldAgain) {
  TaskbarReport report;
  InstallerApp app(std::nullopt, kTotal);
  app.stage = Installing{};
  app.progress->store(kTotal / 4);
  EXPECT_EQ(report.after_step(app, true).show, (TaskbarProgress{State::kNormal, 250}));

  // The taskbar was restarted: its new button knows nothing.
  report.button_created();
  EXPECT_EQ(report.after_step(app, false).show, (TaskbarProgress{State::kNormal, 250}));

  app.stage = Done{{420, 0}};
  const TaskbarReport::Changes done = report.after_step(app, false);
  EXPECT_EQ(done.show, TaskbarProgress{});
  EXPECT_TRUE(done.flash);
  EXPECT_FALSE(report.after_step(app, false).flash);
}

}  // namespace
