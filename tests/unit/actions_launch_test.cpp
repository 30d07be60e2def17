#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "actions/launch.h"
#include "test_support.h"

using namespace korvel;

namespace {

namespace fs = std::filesystem;

constexpr const char* kMessage = "KORVEL n'a pas pu être lancé : ";

#ifdef _WIN32
constexpr const char* kProgramInFolder = "\\vantorel.exe";
// Under Wine every process is elevated: these tests see the desktop shell's
// road; the road of an installer that is not elevated is tested through
// tests/wine/actions_driver.cpp.
struct AsStandardUser {
  AsStandardUser() {}  // a scope, as on POSIX
};
#else
constexpr const char* kProgramInFolder = "/vantorel.exe";

// Natively root is the elevated case, and a process of root's has no desktop
// shell to hand the program to. For the length of a test this process then
// acts as a standard user (nobody: its effective user and group), so that
// the launch takes the road of an installer that is not elevated; run by
// another user, nothing changes. Folders and programs the launch must reach
// as that user are made open to all.
class AsStandardUser {
 public:
  AsStandardUser() {
    if (::geteuid() != 0) return;
    if (::setegid(kNobody) != 0) return;
    if (::seteuid(kNobody) != 0) {
      ::setegid(0);
      return;
    }
    active_ = true;
  }
  AsStandardUser(const AsStandardUser&) = delete;
  AsStandardUser& operator=(const AsStandardUser&) = delete;
  ~AsStandardUser() {
    if (!active_) return;
    if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
  }

 private:
  static constexpr uid_t kNobody = 65534;
  bool active_ = false;
};

constexpr auto kOpenToAll = fs::perms::all;
constexpr auto kProgramRights = fs::perms::owner_all | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec;
#endif

TEST(ActionsLaunchTest, FailureNamesTheProgramPath) {
  test::ScratchDir dir;
  const std::string missing_program = dir.sub("KORVEL");
  fs::create_directories(missing_program);
  const std::string missing_folder = dir.sub("absent");
  for (const std::string& folder : {missing_program, missing_folder}) {
    const AsStandardUser standard_user;
    EXPECT_EQ(launch_installed_program(folder), kMessage + folder + kProgramInFolder) << folder;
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

// A program that notes its start in its current folder.
void write_noting_program(const fs::path& exe) {
  test::write_file(exe, "#!/bin/sh\necho > started\n");
  fs::permissions(exe, kProgramRights);
}

TEST(ActionsLaunchTest, NotAProgramGivesTheMessage) {
  test::ScratchDir dir;
  const fs::path exe = dir.path() / "vantorel.exe";
  test::write_file(exe, "not a program\n");
  // Readable by all; then runnable by all too, and still no program.
  for (const auto perms : {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read,
                           kProgramRights}) {
    fs::permissions(exe, perms);
    const AsStandardUser standard_user;
    EXPECT_EQ(launch_installed_program(dir.str()), kMessage + dir.str() + kProgramInFolder);
  }
}

// The program starts in the installation folder with no argument, and the
// action returns while it is still running: it holds until the test
// releases it, after the action has returned.
TEST(ActionsLaunchTest, StartsInTheFolderAndDoesNotWait) {
  test::ScratchDir dir;
  const fs::path folder = dir.path() / "L'atelier de dessin";
  fs::create_directories(folder);
  fs::permissions(folder, kOpenToAll);
  const fs::path exe = folder / "vantorel.exe";
  test::write_file(exe,
                   "#!/bin/sh\n"
                   "{ pwd; echo \"$#\"; } > started.tmp && mv started.tmp started\n"
                   "i=0\n"
                   "while [ ! -e release ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
                   "echo done > finished\n");
  fs::permissions(exe, kProgramRights);

  // From another current folder, so that the folder of the program is the
  // one it was given.
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  platform::MaybeError result;
  {
    const AsStandardUser standard_user;
    result = launch_installed_program(folder.string());
  }
  const bool finished_on_return = fs::exists(folder / "finished");
  fs::current_path(before);

  EXPECT_EQ(result, std::nullopt);
  EXPECT_FALSE(finished_on_return);
  ASSERT_TRUE(wait_for_file(folder / "started"));
  EXPECT_EQ(test::read_file(folder / "started"), folder.string() + "\n0\n");
  test::write_file(folder / "release", "");
  EXPECT_TRUE(wait_for_file(folder / "finished"));
}

// Root, natively the elevated installer, starts nothing: there is no
// desktop of an ordinary user to start it in. The same program starts for a
// standard user.
TEST(ActionsLaunchTest, ElevatedStartsNothingWithoutADesktopShell) {
  if (::geteuid() != 0) GTEST_SKIP() << "natively, root is the elevated installer";
  test::ScratchDir dir;
  const fs::path folder = dir.path() / "KORVEL";
  fs::create_directories(folder);
  fs::permissions(folder, kOpenToAll);
  write_noting_program(folder / "vantorel.exe");

  EXPECT_EQ(launch_installed_program(folder.string()),
            kMessage + folder.string() + kProgramInFolder);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(fs::exists(folder / "started"));

  {
    const AsStandardUser standard_user;
    EXPECT_EQ(launch_installed_program(folder.string()), std::nullopt);
  }
  EXPECT_TRUE(wait_for_file(folder / "started"));
}
#endif

}  // namespace
