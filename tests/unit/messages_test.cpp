// What the installation's message says of who holds the installed program.
#include "engine/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "test_support.h"
#endif

namespace {

using platform::FileHolder;

const std::string kPath = "C:\\KORVEL\\vantorel.exe";
const std::string kReason =
    "The process cannot access the file because it is being used by another process. "
    "(os error 32)";
const std::string kHead =
    "KORVEL est peut-être ouvert : fermez-le, puis cliquez sur « Réessayer ».\n\n(" + kPath +
    " : " + kReason;

TEST(MessagesTest, TheProgramInUseNamesWhoHoldsIt) {
  struct Case {
    const char* what;
    std::vector<FileHolder> holders;
    std::string detail;  // between the reason and the closing parenthesis
  };
  const Case cases[] = {
      {"nobody known: the message as it always was", {}, ""},
      {"KORVEL in this session", {{"KORVEL", false}}, " ; ouvert par « KORVEL »"},
      {"KORVEL in another person's session",
       {{"KORVEL", true}},
       " ; ouvert par « KORVEL » dans la session d'un autre utilisateur"},
      {"one in each session, this one's first",
       {{"KORVEL", true}, {"KORVEL", false}},
       " ; ouvert par « KORVEL » et par « KORVEL » dans la session d'un autre utilisateur"},
      {"the same program twice is named once",
       {{"KORVEL", false}, {"KORVEL", false}},
       " ; ouvert par « KORVEL »"},
      {"three programs, one without a name",
       {{"KORVEL", false}, {"", true}, {"Explorateur de fichiers", false}},
       " ; ouvert par « KORVEL », par « Explorateur de fichiers » et par un programme dans la "
       "session d'un autre utilisateur"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(messages::program_in_use(kPath, kReason, c.holders), kHead + c.detail + ")");
  }
}

#ifndef _WIN32
// Linux names the holder from /proc: here "sleep", reading the file.
TEST(FileHoldersTest, AProcessThatHasTheFileOpenIsNamed) {
  test::ScratchDir scratch;
  const std::string path = scratch.sub("vantorel.exe");
  test::write_file(scratch.path() / "vantorel.exe", "x");
  EXPECT_TRUE(platform::file_holders(path).empty());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(path.c_str(), O_RDONLY);
    dup2(fd, 0);
    execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Until the child has become "sleep": before, it is this program.
  std::vector<FileHolder> holders;
  for (int i = 0; i < 100 && (holders.empty() || holders[0].name != "sleep"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    holders = platform::file_holders(path);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_EQ(holders.size(), 1u);
  EXPECT_EQ(holders[0].name, "sleep");
  EXPECT_FALSE(holders[0].other_session);
}
#endif

}  // namespace
