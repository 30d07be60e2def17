#include "window/state/page_logic.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs.h"
#include "test_support.h"

using namespace korvel;

namespace fs = std::filesystem;

namespace {

// A scratch folder holding an installation ("Ancien", with vantorel.exe as a
// file), a decoy ("Dossier", with a folder named vantorel.exe) and an empty
// folder ("Vide").
class Folders {
 public:
  Folders() {
    test::write_file(scratch.path() / "Ancien" / "vantorel.exe", "MZ");
    fs::create_directories(scratch.path() / "Dossier" / "vantorel.exe");
    fs::create_directories(scratch.path() / "Vide");
  }
  std::string operator()(const char* name) const { return scratch.sub(name); }
  test::ScratchDir scratch;
};

TEST(FolderNoteTest, NotesByText) {
  const Folders f;
  const struct {
    std::string text;
    FolderNote note;
  } cases[] = {
      {"D:\\Program Files\\KORVEL", FolderNote::ProgramFiles},
      {"d:\\PROGRAM FILES (x86)\\KORVEL", FolderNote::ProgramFiles},
      {"D:\\ProgramFiles\\KORVEL", FolderNote::WillBeCreated},
      // U+0130 lower-cases to "i" + U+0307: no match under any case mapping.
      {"C:\\PROGRAM F\u0130LES\\KORVEL", FolderNote::WillBeCreated},
      // The warning wins even over an existing installation.
      {f("Ancien") + "/Program Files", FolderNote::ProgramFiles},
      {f("Ancien"), FolderNote::AlreadyInstalled},
      {"  \t" + f("Ancien") + "\u00A0 ", FolderNote::AlreadyInstalled},
      {f("Dossier"), FolderNote::WillBeCreated},
      {f("Vide"), FolderNote::WillBeCreated},
      {f("Absent"), FolderNote::WillBeCreated},
      {"", FolderNote::WillBeCreated},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folder_note(c.text), c.note) << c.text;
  }
}

TEST(FolderNoteTest, EmptyTextLooksInTheCurrentFolder) {
  const Folders f;
  const fs::path before = fs::current_path();
  fs::current_path(f.scratch.path() / "Ancien");
  const FolderNote note = folder_note("");
  fs::current_path(before);
  EXPECT_EQ(note, FolderNote::AlreadyInstalled);
}

TEST(PickedFolderTest, AppendsTheProductFolderUnlessAlreadyThere) {
  const Folders f;
  const struct {
    std::string picked;
    std::string expected;
  } cases[] = {
      {f("Ancien"), f("Ancien")},  // an installation stays
      {f("Dossier"), platform::path_join(f("Dossier"), "KORVEL")},
      {f("Vide"), platform::path_join(f("Vide"), "KORVEL")},
      {f("korvel"), f("korvel")},
      {f("Korvel"), f("Korvel")},
      {f("KORVEL2"), platform::path_join(f("KORVEL2"), "KORVEL")},
      {f("K\u00D6RVEL"), platform::path_join(f("K\u00D6RVEL"), "KORVEL")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(adjust_picked_folder(c.picked), c.expected) << c.picked;
  }
}

#ifdef _WIN32
TEST(PickedFolderTest, WindowsRoots) {
  EXPECT_EQ(adjust_picked_folder("Q:\\"), "Q:\\KORVEL");
  EXPECT_EQ(adjust_picked_folder("Q:\\Logiciels"), "Q:\\Logiciels\\KORVEL");
  EXPECT_EQ(adjust_picked_folder("Q:\\Apps\\korvel"), "Q:\\Apps\\korvel");
}
#endif

TEST(BrowseStartTest, ParentWhenItExistsElseTheSystemDrive) {
  const Folders f;
  EXPECT_EQ(browse_start_folder(platform::path_join(f("Vide"), "KORVEL")), f("Vide"));
  EXPECT_EQ(browse_start_folder(platform::path_join(f("Absent"), "KORVEL")), "C:\\");
  EXPECT_EQ(browse_start_folder("KORVEL"), "C:\\");
  EXPECT_EQ(browse_start_folder(""), "C:\\");
#ifdef _WIN32
  EXPECT_EQ(browse_start_folder("C:\\KORVEL"), "C:\\");
  EXPECT_EQ(browse_start_folder("Q:\\"), "C:\\");
  EXPECT_EQ(browse_start_folder("Q:"), "C:\\");
#endif
}

TEST(ProgressFiguresTest, SpaceAndPercentages) {
  EXPECT_EQ(required_megabytes(89457657), 90u);
  EXPECT_EQ(required_megabytes(999999), 1u);
  EXPECT_EQ(required_megabytes(1000000), 2u);
  const std::uint64_t total = 89457657;
  const struct {
    std::uint64_t done;
    const char* text;
  } cases[] = {
      {0, "0%"},       {total / 2, "50%"},  {total * 999 / 1000, "99%"},  // 99.9 % is not yet 100 %
      {total, "100%"}, {total * 2, "100%"},  // a counter above the total shows a full bar
  };
  for (const auto& c : cases) {
    const float fraction = progress_fraction(c.done, total);
    EXPECT_LE(fraction, 1.0f);
    EXPECT_EQ(percent_text(fraction), c.text) << c.done;
  }
  EXPECT_FLOAT_EQ(progress_fraction(71476224, total), 71476224.0f / 89457657.0f);
}

}  // namespace
