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

TEST(FsTest, CreateNewOpensOnlyWhereNothingIs) {
  test::ScratchDir scratch;
  test::write_file(scratch.path() / "fichier", "the user's own");
  std::filesystem::create_directory(scratch.path() / "dossier");
  struct Case {
    const char* name;
    bool existed;
  };
  for (const Case c : {Case{"neuf", false}, Case{"fichier", true}, Case{"dossier", true}}) {
    SCOPED_TRACE(c.name);
    platform::FileWriter file;
    bool existed = !c.existed;
    EXPECT_EQ(file.create_new(scratch.sub(c.name), &existed), std::nullopt);
    EXPECT_EQ(existed, c.existed);
    if (!existed) {
      EXPECT_EQ(file.write_all("new", 3), std::nullopt);
    }
  }
  EXPECT_EQ(test::read_file(scratch.path() / "neuf"), "new");
  EXPECT_EQ(test::read_file(scratch.path() / "fichier"), "the user's own");
  EXPECT_TRUE(fs::is_directory(scratch.path() / "dossier"));
  // Below a missing folder: an error, not "existed".
  platform::FileWriter file;
  bool existed = true;
  EXPECT_NE(file.create_new(scratch.sub("absent/neuf"), &existed), std::nullopt);
  EXPECT_FALSE(existed);
}

TEST(FsTest, DiscardRemovesOnlyTheFileThisWriterMade) {
  test::ScratchDir scratch;
  {
    platform::FileWriter file;
    bool existed = true;
    ASSERT_EQ(file.create_new(scratch.sub("a.sym"), &existed), std::nullopt);
    ASSERT_EQ(file.write_all("partial", 7), std::nullopt);
    EXPECT_TRUE(file.discard());
    EXPECT_FALSE(fs::exists(scratch.path() / "a.sym"));
  }
  {
    // Another program moves the new file away and puts its own in its place
    // while the copy runs: that one stays.
    platform::FileWriter file;
    bool existed = true;
    ASSERT_EQ(file.create_new(scratch.sub("b.sym"), &existed), std::nullopt);
    fs::rename(scratch.path() / "b.sym", scratch.path() / "b.moved");
    test::write_file(scratch.path() / "b.sym", "someone else's");
    file.discard();
    EXPECT_EQ(test::read_file(scratch.path() / "b.sym"), "someone else's");
  }
  {
    // A writer that replaced a file has nothing of its own to take away.
    test::write_file(scratch.path() / "c.txt", "old");
    platform::FileWriter file;
    ASSERT_EQ(file.create(scratch.sub("c.txt")), std::nullopt);
    EXPECT_FALSE(file.discard());
    EXPECT_TRUE(fs::exists(scratch.path() / "c.txt"));
  }
}

}  // namespace
