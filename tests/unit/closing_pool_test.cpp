// ThreadSanitizer: these tests start threads.
#include "engine/closing_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/install.h"
#include "install_outcomes.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_util.h"
#else
#include <unistd.h>

#include <cerrno>
#endif

namespace fs = std::filesystem;

namespace {

using test::failure;
using test::summary;

// What the closers below saw. They are plain functions, as the pool takes
// them: one test at a time sets them up.
struct Seen {
  std::mutex mutex;
  std::vector<std::intptr_t> closed;  // in the order the closes ended
  std::vector<std::string> names;     // the files' names, for real files
  std::atomic<int> at_once{0};        // closes under way now
  std::atomic<int> most_at_once{0};   // and at most
  std::atomic<int> outstanding{0};    // handed over and not yet closed
  std::set<std::thread::id> threads;
  std::chrono::milliseconds delay{0};   // each close takes that long
  std::set<std::intptr_t> failing;      // fake handles whose close fails
  std::set<std::string> failing_names;  // real files whose close fails
  std::string waits_for;                // its close ends once another has failed
  std::atomic<bool> one_failed{false};
};
Seen* g_seen = nullptr;

constexpr int kInjectedCode =
#ifdef _WIN32
    ERROR_IO_DEVICE;
#else
    EIO;
#endif

// Ends the close as a close under way: counted, after its delay.
void closing(Seen& seen) {
  const int now = ++seen.at_once;
  int most = seen.most_at_once.load();
  while (now > most && !seen.most_at_once.compare_exchange_weak(most, now)) {
  }
  {
    std::lock_guard<std::mutex> lock(seen.mutex);
    seen.threads.insert(std::this_thread::get_id());
  }
  std::this_thread::sleep_for(seen.delay);
}

// A handle that is only a number: nothing is open.
platform::MaybeFileError close_fake(platform::FileHandle file) {
  Seen& seen = *g_seen;
  closing(seen);
  const std::intptr_t value = file.release();
  --seen.at_once;
  {
    std::lock_guard<std::mutex> lock(seen.mutex);
    seen.closed.push_back(value);
  }
  --seen.outstanding;
  if (seen.failing.count(value)) return platform::FileError::system(kInjectedCode);
  return std::nullopt;
}

// The last name of the file open as `file`, as the system now names it.
std::string name_of(const platform::FileHandle& file) {
#ifdef _WIN32
  wchar_t path[4096];
  const DWORD n = GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(file.get()), path, 4096,
                                            FILE_NAME_NORMALIZED);
  if (n == 0 || n >= 4096) return "?";
  return platform::win32::narrow(fs::path(std::wstring(path, n)).filename().wstring());
#else
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(file.get());
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
  if (n <= 0) return "?";
  return fs::path(std::string(path, static_cast<std::size_t>(n))).filename().string();
#endif
}

// A real file: closed for real, its close failing afterwards when its
// name is among the failing ones.
platform::MaybeFileError close_real(platform::FileHandle file) {
  Seen& seen = *g_seen;
  const std::string name = name_of(file);
  closing(seen);
  if (name == seen.waits_for) {
    for (int ms = 0; !seen.one_failed && ms < 5000; ++ms) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Time for the pool to take that failure in first.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  platform::MaybeFileError error = platform::close_file(std::move(file));
  --seen.at_once;
  {
    std::lock_guard<std::mutex> lock(seen.mutex);
    seen.names.push_back(name);
  }
  if (error || !seen.failing_names.count(name)) return error;
  seen.one_failed = true;
  return platform::FileError::system(kInjectedCode);
}

class ClosingPoolTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override { g_seen = &seen; }
  void TearDown() override { g_seen = nullptr; }
  Seen seen;
};

std::string threads_name(const ::testing::TestParamInfo<std::size_t>& info) {
  return std::to_string(info.param) + "Threads";
}

TEST_P(ClosingPoolTest, ClosesEveryFileWithFewOpenAtOnceAndFinishesAfterTheLast) {
  const std::size_t threads = GetParam();
  seen.delay = std::chrono::milliseconds(2);
  constexpr int kFiles = 60;
  {
    ClosingPool pool({threads, close_fake});
    for (int i = 0; i < kFiles; ++i) {
      ++seen.outstanding;
      pool.hand_over(platform::FileHandle(1000 + i), "fichier " + std::to_string(i));
      // Handles only, and few: those being closed and a short queue.
      EXPECT_LE(seen.outstanding.load(), static_cast<int>(threads + ClosingPool::kWaiting));
    }
    EXPECT_EQ(pool.finish(), std::nullopt);
    std::lock_guard<std::mutex> lock(seen.mutex);
    EXPECT_EQ(seen.closed.size(), static_cast<std::size_t>(kFiles));
    EXPECT_FALSE(pool.failed());
  }
  EXPECT_LE(seen.most_at_once.load(), static_cast<int>(std::max<std::size_t>(threads, 1)));
  EXPECT_LE(seen.threads.size(), std::max<std::size_t>(threads, 1));
  if (threads == 0) {
    EXPECT_EQ(seen.threads, std::set<std::thread::id>{std::this_thread::get_id()});
  } else {
    EXPECT_EQ(seen.threads.count(std::this_thread::get_id()), 0u);
    // Slow closes keep every thread busy.
    EXPECT_EQ(seen.most_at_once.load(), static_cast<int>(threads));
  }
  std::vector<std::intptr_t> closed = seen.closed;
  std::sort(closed.begin(), closed.end());
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(closed[i], 1000 + i);
}

TEST_P(ClosingPoolTest, FirstFailureInTheOrderOfHandingOverIsTheOneGiven) {
  seen.failing = {1003, 1005, 1009};
  ClosingPool pool({GetParam(), close_fake});
  for (int i = 0; i < 12; ++i) {
    pool.hand_over(platform::FileHandle(1000 + i), "fichier " + std::to_string(i));
  }
  const auto failed = pool.finish();
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->shown, "fichier 3");
  EXPECT_EQ(failed->error, platform::FileError::system(kInjectedCode));
  EXPECT_TRUE(pool.failed());
  // A failure stops nothing: every file handed over is closed.
  std::lock_guard<std::mutex> lock(seen.mutex);
  EXPECT_EQ(seen.closed.size(), 12u);
}

TEST_P(ClosingPoolTest, LeavingClosesWhatIsStillHandedOver) {
  seen.delay = std::chrono::milliseconds(5);
  {
    ClosingPool pool({GetParam(), close_fake});
    for (int i = 0; i < 20; ++i) pool.hand_over(platform::FileHandle(1000 + i), "f");
  }
  std::lock_guard<std::mutex> lock(seen.mutex);
  EXPECT_EQ(seen.closed.size(), 20u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ClosingPoolTest, ::testing::Values(0, 1, 3, 8), threads_name);

TEST(ClosingPoolSizeTest, ThisBuildsPoolFollowsTheProcessors) {
  const FileClosing closing = FileClosing::of_this_build();
  const std::size_t processors = std::thread::hardware_concurrency();
  EXPECT_EQ(closing.threads, processors <= 2 ? 2 : processors >= 8 ? 8 : processors);
  EXPECT_EQ(closing.close, &platform::close_file);
}

// The installation with the pool's closes: reported after the last one, a
// failed one as the file's own failure.
class InstallClosingTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override { g_seen = &seen; }
  void TearDown() override { g_seen = nullptr; }

  InstallOutcome install(const std::vector<test::Record>& records, const std::string& target,
                         const StopRequest& stop = StopRequest::never(),
                         RepaintRequester* repaint = nullptr) {
    ProgressCounter progress;
    test::RecordingRepaint recording;
    return install_package(test::package(records), target, progress, repaint ? *repaint : recording,
                           stop, platform::link_rule_of_this_process(), {GetParam(), close_real});
  }

  Seen seen;
};

const std::vector<test::Record> kProduct = {
    test::file("vantorel.exe", "MZ program"),
    test::file("LISEZMOI.txt", "bonjour"),
    test::dir("symboles"),
    test::file("symboles/Porte.sym", "porte"),
    test::file("symboles/Lavabo.sym", "lavabo"),
    test::file("notice.txt", "notice"),
};

TEST_P(InstallClosingTest, EveryFileIsClosedBeforeTheOutcomeANewSymbolFileAtItsName) {
  test::ScratchDir scratch;
  seen.delay = std::chrono::milliseconds(20);
  const InstallOutcome outcome = install(kProduct, scratch.str());
  EXPECT_EQ(summary(outcome), (InstallSummary{5, 0}));
  std::lock_guard<std::mutex> lock(seen.mutex);
  std::vector<std::string> names = seen.names;
  std::sort(names.begin(), names.end());
  // Named, not under their temporary names, when they are closed.
  EXPECT_EQ(names, (std::vector<std::string>{"LISEZMOI.txt", "Lavabo.sym", "Porte.sym",
                                             "notice.txt", "vantorel.exe"}));
  EXPECT_EQ(test::read_file(scratch.path() / "symboles" / "Porte.sym"), "porte");
}

TEST_P(InstallClosingTest, FailedCloseFailsTheInstallationWithTheFirstFileInOrder) {
  test::ScratchDir scratch;
  seen.failing_names = {"LISEZMOI.txt", "Lavabo.sym"};
  // With threads to spare, the earlier file's close ends only once the
  // later one has failed.
  if (GetParam() >= 2) seen.waits_for = "LISEZMOI.txt";
  const InstallOutcome outcome = install(kProduct, scratch.str());
  const std::string expected = "Impossible d'écrire " + scratch.sub("LISEZMOI.txt") + " : ";
  EXPECT_TRUE(failure(outcome).starts_with(expected)) << failure(outcome);
#ifdef _WIN32
  EXPECT_TRUE(failure(outcome).ends_with(" (os error 1117)")) << failure(outcome);
#else
  EXPECT_EQ(failure(outcome), expected + std::strerror(EIO) + " (os error 5)");
#endif
  std::lock_guard<std::mutex> lock(seen.mutex);
  const auto at = [&](const char* name) {
    return std::find(seen.names.begin(), seen.names.end(), name) - seen.names.begin();
  };
  if (GetParam() >= 2) {
    EXPECT_LT(at("Lavabo.sym"), at("LISEZMOI.txt"));
  }
  // Closed where it was written, the failure stops the installation at the
  // next record.
  if (GetParam() == 0) {
    EXPECT_EQ(seen.names, (std::vector<std::string>{"vantorel.exe", "LISEZMOI.txt"}));
    EXPECT_FALSE(fs::exists(scratch.path() / "symboles"));
  }
}

TEST_P(InstallClosingTest, StopWaitsForTheClosesUnderWay) {
  // The window asks for the stop as the first file is written; the close
  // of that file is slow, and the installation ends only after it.
  test::ScratchDir scratch;
  seen.delay = std::chrono::milliseconds(100);
  StopRequest stop;
  test::RecordingRepaint repaint;
  repaint.on_request = [&stop] { stop.request(); };
  const InstallOutcome outcome = install(kProduct, scratch.str(), stop, &repaint);
  EXPECT_EQ(failure(outcome), "Installation arrêtée : la fenêtre a été fermée.");
  std::lock_guard<std::mutex> lock(seen.mutex);
  EXPECT_EQ(seen.names, std::vector<std::string>{"vantorel.exe"});
  EXPECT_EQ(seen.at_once.load(), 0);
  EXPECT_EQ(test::read_file(scratch.path() / "vantorel.exe"), "MZ program");
  EXPECT_FALSE(fs::exists(scratch.path() / "LISEZMOI.txt"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, InstallClosingTest, ::testing::Values(0, 1, 3), threads_name);

}  // namespace
