#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "actions/launch.h"
#include "platform/text.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(ActionsLaunchTest, FailureNamesTheProgramPath) {
  test::ScratchDir dir;
  const std::string missing_program = dir.sub("KORVEL");
  fs::create_directories(missing_program);
  const std::string missing_folder = dir.sub("absent");
  for (const std::string& folder : {missing_program, missing_folder}) {
    EXPECT_EQ(launch_installed_program(folder),
              "KORVEL n'a pas pu être lancé : " + installed_program_path(folder))
        << folder;
  }
}

#ifndef _WIN32
// On Windows the launch is tested under Wine with the stand-in vantorel.exe.

// Waits for a file that another process is to write; false if it never comes.
bool wait_for_file(const fs::path& p) {
  for (int i = 0; i < 600; ++i) {
    if (fs::exists(p)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(ActionsLaunchTest, NotAProgramGivesTheMessage) {
  test::ScratchDir dir;
  const fs::path exe = dir.path() / "vantorel.exe";
  test::write_file(exe, "not a program\n");
  for (const auto perms : {fs::perms::owner_read | fs::perms::owner_write, fs::perms::owner_all}) {
    fs::permissions(exe, perms);
    EXPECT_EQ(launch_installed_program(dir.str()),
              platform::format_message(kLaunchFailedTemplate, installed_program_path(dir.str())));
  }
}

// The program starts in the installation folder with no argument, and the
// action returns while it is still running: it holds until the test
// releases it, after the action has returned.
TEST(ActionsLaunchTest, StartsInTheFolderAndDoesNotWait) {
  test::ScratchDir dir;
  const fs::path folder = dir.path() / "L'atelier de dessin";
  fs::create_directories(folder);
  const fs::path exe = folder / "vantorel.exe";
  test::write_file(exe,
                   "#!/bin/sh\n"
                   "{ pwd; echo \"$#\"; } > started.tmp && mv started.tmp started\n"
                   "i=0\n"
                   "while [ ! -e release ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
                   "echo done > finished\n");
  fs::permissions(exe, fs::perms::owner_all);

  // From another current folder, so that the folder of the program is the
  // one it was given.
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  const platform::MaybeError result = launch_installed_program(folder.string());
  const bool finished_on_return = fs::exists(folder / "finished");
  fs::current_path(before);

  EXPECT_EQ(result, std::nullopt);
  EXPECT_FALSE(finished_on_return);
  ASSERT_TRUE(wait_for_file(folder / "started"));
  EXPECT_EQ(test::read_file(folder / "started"), folder.string() + "\n0\n");
  test::write_file(folder / "release", "");
  EXPECT_TRUE(wait_for_file(folder / "finished"));
}
#endif

}  // namespace
