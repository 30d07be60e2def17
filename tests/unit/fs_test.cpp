#include "platform/fs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(FsTest, CreateDirAllMakesEveryMissingLevel) {
  test::ScratchDir scratch;
  // 300 levels: a walk up and back down far longer than any real target,
  // still within the path length every platform takes.
  std::string relative = "d";
  for (int i = 1; i < 300; ++i) relative += "/d";
  const std::string deepest = scratch.sub(relative);
  EXPECT_EQ(platform::create_dir_all(deepest), std::nullopt);
  EXPECT_TRUE(fs::is_directory(scratch.path() / relative));
  // Existing folders, and the empty path, are success.
  EXPECT_EQ(platform::create_dir_all(deepest), std::nullopt);
  EXPECT_EQ(platform::create_dir_all(scratch.str()), std::nullopt);
  EXPECT_EQ(platform::create_dir_all(""), std::nullopt);
}

TEST(FsTest, CreateDirAllBelowAFileFails) {
  test::ScratchDir scratch;
  const fs::path file = scratch.path() / "fichier";
  test::write_file(file, "x");
  for (const char* below : {"fichier/d", "fichier/d/d/d"}) {
    SCOPED_TRACE(below);
    const auto error = platform::create_dir_all(scratch.sub(below));
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(" (os error "), std::string::npos) << *error;
    EXPECT_TRUE(fs::is_regular_file(file));
  }
}

}  // namespace
