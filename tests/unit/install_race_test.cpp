// Two installations into one folder at once.
// ThreadSanitizer: these tests start threads.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include "engine/install.h"
#include "install_outcomes.h"
#include "platform/target_tree.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using test::failure;
using test::summary;

class InstallRaceTest : public ::testing::TestWithParam<platform::LinkRule> {
 protected:
  InstallOutcome install(const std::vector<std::uint8_t>& package, const std::string& target) {
    ProgressCounter progress;
    test::RecordingRepaint repaint;
    return install_package(package, target, progress, repaint, StopRequest::never(), GetParam());
  }
};

// Two installations into one folder at once (the window and an unattended
// run, or two unattended runs): each symbol file that was not there is
// written by exactly one of them and kept by the other, whatever the order
// in which they reach it; the user's own are left alone by both.
TEST_P(InstallRaceTest, TwoInstallationsShareTheSymbolFilesWithoutTruncatingThem) {
  constexpr int kSymbols = 300;
  constexpr int kUsers = 30;  // every tenth symbol file is the user's already
  auto symbol = [](int i) {
    std::string name = "s";
    name += std::to_string(i);
    return name + ".sym";
  };
  std::vector<test::Record> records = {test::file("vantorel.exe", std::string(5000, 'v'))};
  for (int i = 0; i < kSymbols; ++i) {
    // Files of several pieces, so that a second opener could cut one short.
    records.push_back(test::file("symboles/" + symbol(i),
                                 std::string(20000 + i, static_cast<char>('a' + i % 26))));
  }
  const auto package = test::package(records);

  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    test::ScratchDir scratch;
    for (int i = 0; i < kSymbols; i += kSymbols / kUsers) {
      test::write_file(scratch.path() / "symboles" / symbol(i), "the user's own");
    }
    std::atomic<int> ready{0};
    InstallOutcome runs[2];
    auto run = [&](int which) {
      ready.fetch_add(1);
      while (ready.load() < 2) std::this_thread::yield();
      runs[which] = install(package, scratch.str());
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    first.join();
    second.join();

    std::uint64_t symbols_written = 0;
    for (const InstallOutcome& r : runs) {
      const InstallSummary s = summary(r);
      EXPECT_EQ(s.files_written + s.symbols_kept, static_cast<std::uint64_t>(kSymbols + 1));
      symbols_written += s.files_written - 1;  // vantorel.exe is written by both
    }
    EXPECT_EQ(symbols_written, static_cast<std::uint64_t>(kSymbols - kUsers));
    for (int i = 0; i < kSymbols; ++i) {
      const auto path = scratch.path() / "symboles" / symbol(i);
      const std::string expected = i % (kSymbols / kUsers) == 0
                                       ? "the user's own"
                                       : std::string(20000 + i, static_cast<char>('a' + i % 26));
      EXPECT_EQ(test::read_file(path), expected) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothLinkRules, InstallRaceTest,
                         ::testing::Values(platform::LinkRule::kStandardUser,
                                           platform::LinkRule::kElevated),
                         [](const ::testing::TestParamInfo<platform::LinkRule>& info) {
                           return info.param == platform::LinkRule::kStandardUser
                                      ? std::string("StandardUser")
                                      : std::string("Elevated");
                         });

}  // namespace
