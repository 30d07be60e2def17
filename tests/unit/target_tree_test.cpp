#include "platform/target_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using platform::LinkRule;
using platform::TargetTree;

constexpr const char* kPartial = ".korvel-partiel";

TEST(TargetTreeTest, MakesEveryMissingLevelOfTheTarget) {
  test::ScratchDir scratch;
  // 300 levels: a walk far longer than any real target, still within the
  // path length every platform takes.
  std::string relative = "d";
  for (int i = 1; i < 300; ++i) relative += "/d";
  for (int round = 0; round < 2; ++round) {  // the second time, every level exists
    TargetTree tree(scratch.sub(relative), LinkRule::kStandardUser);
    EXPECT_EQ(tree.make_folder(""), std::nullopt);
    EXPECT_EQ(tree.make_folder("e"), std::nullopt);
  }
  EXPECT_TRUE(fs::is_directory(scratch.path() / relative / "e"));
}

TEST(TargetTreeTest, TargetBelowAFileFailsWithTheSystemsError) {
  test::ScratchDir scratch;
  const fs::path file = scratch.path() / "fichier";
  test::write_file(file, "x");
  for (const char* below : {"fichier", "fichier/d", "fichier/d/d/d"}) {
    SCOPED_TRACE(below);
    TargetTree tree(scratch.sub(below), LinkRule::kStandardUser);
    const auto error = tree.make_folder("");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, platform::FileError::Kind::kSystem);
    EXPECT_NE(error->text.find(" (os error "), std::string::npos) << error->text;
    EXPECT_EQ(test::read_file(file), "x");
  }
}

TEST(TargetTreeTest, NewFileGetsItsNameOnlyWhenCompleteAndOnlyWhereNothingIs) {
  test::ScratchDir scratch;
  test::write_file(scratch.path() / "fichier", "the user's own");
  fs::create_directory(scratch.path() / "dossier");
  TargetTree tree(scratch.str(), LinkRule::kStandardUser);
  ASSERT_EQ(tree.make_folder(""), std::nullopt);
  for (const char* there : {"fichier", "dossier"}) {
    SCOPED_TRACE(there);
    platform::NewFileWriter file;
    bool existed = false;
    EXPECT_EQ(tree.begin_new_file(there, file, &existed), std::nullopt);
    EXPECT_TRUE(existed);
    EXPECT_FALSE(fs::exists(scratch.path() / (std::string(there) + kPartial)));
  }
  platform::NewFileWriter file;
  bool existed = true;
  ASSERT_EQ(tree.begin_new_file("neuf", file, &existed), std::nullopt);
  ASSERT_FALSE(existed);
  ASSERT_EQ(file.write_all("new", 3), std::nullopt);
  // Until it is complete, the file stands under its temporary name only.
  EXPECT_FALSE(fs::exists(scratch.path() / "neuf"));
  EXPECT_TRUE(fs::exists(scratch.path() / "neuf.korvel-partiel"));
  EXPECT_FALSE(file.hand_over().valid());  // nothing to hand over before it is named
  ASSERT_EQ(file.place(&existed), std::nullopt);
  EXPECT_FALSE(existed);
  // Named, it stays open until handed over (to be closed elsewhere).
  platform::FileHandle named = file.hand_over();
  EXPECT_TRUE(named.valid());
  EXPECT_EQ(platform::close_file(std::move(named)), std::nullopt);
  EXPECT_EQ(test::read_file(scratch.path() / "neuf"), "new");
  EXPECT_FALSE(fs::exists(scratch.path() / "neuf.korvel-partiel"));
  EXPECT_EQ(test::read_file(scratch.path() / "fichier"), "the user's own");
}

TEST(TargetTreeTest, NewFileNeverReplacesWhatCameMeanwhile) {
  test::ScratchDir scratch;
  TargetTree tree(scratch.str(), LinkRule::kStandardUser);
  ASSERT_EQ(tree.make_folder(""), std::nullopt);
  platform::NewFileWriter file;
  bool existed = true;
  ASSERT_EQ(tree.begin_new_file("a.sym", file, &existed), std::nullopt);
  ASSERT_EQ(file.write_all("ours", 4), std::nullopt);
  test::write_file(scratch.path() / "a.sym", "the user's own");
  ASSERT_EQ(file.place(&existed), std::nullopt);
  EXPECT_TRUE(existed);
  EXPECT_EQ(test::read_file(scratch.path() / "a.sym"), "the user's own");
  EXPECT_FALSE(fs::exists(scratch.path() / "a.sym.korvel-partiel"));
}

TEST(TargetTreeTest, LeftoverOfAnEarlierRunIsReplacedAndOneBeingWrittenIsNot) {
  test::ScratchDir scratch;
  test::write_file(scratch.path() / "a.sym.korvel-partiel", "cut sh");
  TargetTree first(scratch.str(), LinkRule::kStandardUser);
  TargetTree second(scratch.str(), LinkRule::kStandardUser);
  ASSERT_EQ(first.make_folder(""), std::nullopt);
  ASSERT_EQ(second.make_folder(""), std::nullopt);
  platform::NewFileWriter file;
  bool existed = true;
  ASSERT_EQ(first.begin_new_file("a.sym", file, &existed), std::nullopt);
  ASSERT_FALSE(existed);
  ASSERT_EQ(file.write_all("complete", 8), std::nullopt);
  // Another installation meets the file while it is being written: it
  // leaves it to the first, as it would leave a file already there.
  platform::NewFileWriter other;
  ASSERT_EQ(second.begin_new_file("a.sym", other, &existed), std::nullopt);
  EXPECT_TRUE(existed);
  ASSERT_EQ(file.place(&existed), std::nullopt);
  EXPECT_FALSE(existed);
  EXPECT_EQ(platform::close_file(file.hand_over()), std::nullopt);
  EXPECT_EQ(test::read_file(scratch.path() / "a.sym"), "complete");
  EXPECT_FALSE(fs::exists(scratch.path() / "a.sym.korvel-partiel"));
}

TEST(TargetTreeTest, DiscardRemovesOnlyTheTemporaryThisWriterMade) {
  test::ScratchDir scratch;
  TargetTree tree(scratch.str(), LinkRule::kStandardUser);
  ASSERT_EQ(tree.make_folder(""), std::nullopt);
  {
    platform::NewFileWriter file;
    bool existed = true;
    ASSERT_EQ(tree.begin_new_file("a.sym", file, &existed), std::nullopt);
    ASSERT_EQ(file.write_all("partial", 7), std::nullopt);
    EXPECT_TRUE(file.discard());
    EXPECT_FALSE(fs::exists(scratch.path() / "a.sym.korvel-partiel"));
    EXPECT_FALSE(fs::exists(scratch.path() / "a.sym"));
  }
  {
    platform::NewFileWriter file;
    bool existed = true;
    ASSERT_EQ(tree.begin_new_file("b.sym", file, &existed), std::nullopt);
    const fs::path temporary = scratch.path() / "b.sym.korvel-partiel";
    std::error_code moved;
    fs::rename(temporary, scratch.path() / "b.moved", moved);
#ifdef _WIN32
    // Held without sharing its deletion: nobody can move it away meanwhile.
    EXPECT_TRUE(moved);
    EXPECT_TRUE(file.discard());
    EXPECT_FALSE(fs::exists(temporary));
#else
    // Another program moves it away and puts its own in its place: that one
    // stays, and so does the moved file, which is no longer at the name.
    ASSERT_FALSE(moved);
    test::write_file(temporary, "someone else's");
    EXPECT_FALSE(file.discard());
    EXPECT_EQ(test::read_file(temporary), "someone else's");
#endif
  }
}

TEST(TargetTreeTest, ReplacedFileIsWrittenFromTheStart) {
  test::ScratchDir scratch;
  test::write_file(scratch.path() / "c.txt", "old and longer");
  TargetTree tree(scratch.str(), LinkRule::kElevated);
  ASSERT_EQ(tree.make_folder(""), std::nullopt);
  platform::FileWriter file;
  ASSERT_EQ(tree.replace_file("c.txt", file), std::nullopt);
  ASSERT_EQ(file.write_all("new", 3), std::nullopt);
  file.close();
  EXPECT_EQ(test::read_file(scratch.path() / "c.txt"), "new");
}

}  // namespace
