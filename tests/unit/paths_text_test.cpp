#include <gtest/gtest.h>

#include "platform/paths.h"
#include "platform/text.h"
#include "program_path_cases.h"

namespace {

TEST(PathsTest, WindowsJoin) {
  for (const test::ProgramPathCase& c : test::kProgramPathCases) {
    EXPECT_EQ(platform::windows_join(c.folder, "vantorel.exe"), c.program) << c.folder;
  }
}

TEST(PathsTest, WindowsParentAndFileName) {
  const struct {
    const char* path;
    std::optional<std::string> parent;
    const char* name;
  } cases[] = {
      {"C:\\KORVEL", "C:\\", "KORVEL"},
      {"D:\\Logiciels\\KORVEL", "D:\\Logiciels", "KORVEL"},
      {"D:\\Logiciels\\KORVEL\\", "D:\\Logiciels", "KORVEL"},
      {"D:/Logiciels/KORVEL", "D:/Logiciels", "KORVEL"},
      {"D:\\", std::nullopt, ""},
      {"D:", std::nullopt, ""},
      {"", std::nullopt, ""},
      {"\\", std::nullopt, ""},
      {"KORVEL", "", "KORVEL"},
      {"\\\\serveur\\partage", std::nullopt, ""},
      {"\\\\serveur\\partage\\KORVEL", "\\\\serveur\\partage\\", "KORVEL"},
      {"\\\\?\\C:\\a\\b", "\\\\?\\C:\\a", "b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::windows_parent(c.path), c.parent) << c.path;
    EXPECT_EQ(platform::windows_file_name(c.path), c.name) << c.path;
  }
}

// Where the walk to a target starts: the root of its volume, as the forms of
// "File path formats on Windows systems" write it.
TEST(PathsTest, WindowsVolumeRoot) {
  const struct {
    const char* path;
    const char* root;
  } cases[] = {
      {"C:\\KORVEL", "C:\\"},
      {"c:/KORVEL", "c:/"},
      {"C:\\", "C:\\"},
      {"\\\\serveur\\partage\\KORVEL", "\\\\serveur\\partage\\"},
      {"\\\\serveur\\partage", "\\\\serveur\\partage"},
      {"\\\\?\\C:\\KORVEL", "\\\\?\\C:\\"},
      {"\\\\.\\D:\\KORVEL", "\\\\.\\D:\\"},
      {"\\\\?\\UNC\\serveur\\partage\\KORVEL", "\\\\?\\UNC\\serveur\\partage\\"},
      {"\\\\?\\Volume{0b2c}\\KORVEL", "\\\\?\\Volume{0b2c}\\"},
      // No volume root: relative and drive-relative forms, a root of the
      // current drive, a server without its share.
      {"KORVEL", ""},
      {"C:KORVEL", ""},
      {"\\KORVEL", ""},
      {"\\\\serveur", ""},
      {"\\\\serveur\\", ""},
      {"\\\\?\\UNC\\serveur", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::windows_volume_root_length(c.path), std::string(c.root).size()) << c.path;
  }
}

// Windows' documented normalisation ("File path formats on Windows
// systems"): the last name of a path not ending in a separator loses all
// trailing spaces and periods; any name ending in a single period loses it;
// "." and ".." are resolved by the system; three or more periods are a
// valid name; only an exact "\\?\" skips all this.
TEST(PathsTest, WindowsFolderAsCreated) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"C:\\KORVEL", "C:\\KORVEL"},
      // The last name, no separator after it.
      {"C:\\KORVEL ", "C:\\KORVEL"},
      {"C:\\KORVEL.", "C:\\KORVEL"},
      {"C:\\KORVEL .", "C:\\KORVEL"},
      {"C:\\KORVEL. . ", "C:\\KORVEL"},
      {"C:\\KORVEL\\ ", "C:\\KORVEL\\"},  // a name left empty goes
      {"C:\\a\\...", "C:\\a\\"},
      // The last name with a separator after it: spaces stay, one period goes.
      {"C:\\KORVEL \\", "C:\\KORVEL \\"},
      {"C:\\KORVEL.\\", "C:\\KORVEL\\"},
      {"C:\\KORVEL .\\", "C:\\KORVEL \\"},
      {"C:\\KORVEL. \\", "C:\\KORVEL. \\"},
      // Names on the way.
      {"C:\\Logiciels \\KORVEL", "C:\\Logiciels \\KORVEL"},
      {"C:\\Logiciels.\\KORVEL", "C:\\Logiciels\\KORVEL"},
      {"C:\\Logiciels..\\KORVEL", "C:\\Logiciels.\\KORVEL"},
      {"C:/Logiciels./KORVEL .", "C:/Logiciels/KORVEL"},
      {"logiciels .\\KORVEL", "logiciels \\KORVEL"},
      {"C:\\ \\KORVEL", "C:\\ \\KORVEL"},
      {"C:\\a\\...\\b", "C:\\a\\...\\b"},  // three periods: a name
      {"C:\\a\\....\\b.", "C:\\a\\....\\b"},
      {"C:\\KORVEL\\..\\KORVEL.\\.", "C:\\KORVEL\\..\\KORVEL\\."},
      {"C:\\KORVEL\\..", "C:\\KORVEL\\.."},
      {"C:\\KOR VEL\\v1.2", "C:\\KOR VEL\\v1.2"},
      {" KORVEL", " KORVEL"},  // leading spaces are part of the name
      // Relative and drive-relative forms stay so.
      {"KORVEL ", "KORVEL"},
      {"D:dossier ", "D:dossier"},
      {"D: ", "D:"},
      {" ", ""},
      {"", ""},
      // Roots.
      {"\\\\serveur\\partage\\KORVEL ", "\\\\serveur\\partage\\KORVEL"},
      {"\\KORVEL.", "\\KORVEL"},
      {"\\\\.\\C:\\KORVEL.", "\\\\.\\C:\\KORVEL"},  // a device path is normalised
      {"//?/C:/KORVEL ", "//?/C:/KORVEL"},          // not the canonical "\\?\"
      {"\\\\?/C:\\KORVEL ", "\\\\?/C:\\KORVEL"},
      {"\\\\?\\C:\\KORVEL ", "\\\\?\\C:\\KORVEL "},  // exactly "\\?\": as written
      {"\\\\?\\C:\\Logiciels.\\KORVEL.", "\\\\?\\C:\\Logiciels.\\KORVEL."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::windows_folder_as_created(c.path), c.expected) << "[" << c.path << "]";
  }
}

TEST(PathsTest, PosixRules) {
  EXPECT_EQ(platform::posix_join("/opt/korvel", "a"), "/opt/korvel/a");
  EXPECT_EQ(platform::posix_join("/opt/korvel/", "a"), "/opt/korvel/a");
  EXPECT_EQ(platform::posix_join("", "a"), "a");
  EXPECT_EQ(platform::posix_parent("/opt/korvel"), "/opt");
  EXPECT_EQ(platform::posix_parent("/opt"), "/");
  EXPECT_EQ(platform::posix_parent("/"), std::nullopt);
  EXPECT_EQ(platform::posix_file_name("/opt/korvel/"), "korvel");
}

TEST(TextTest, Utf8Validity) {
  EXPECT_TRUE(platform::is_valid_utf8("Réessayer « ✔ » 😀"));
  EXPECT_FALSE(platform::is_valid_utf8("\xE9"));              // Latin-1 byte
  EXPECT_FALSE(platform::is_valid_utf8("\xC0\xAF"));          // overlong "/"
  EXPECT_FALSE(platform::is_valid_utf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(platform::is_valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
}

TEST(TextTest, Wtf8KeepsLoneSurrogatesAndLossyReplacesThem) {
  const std::u16string with_lone =
      u"a\xD800"
      u"b\U0001F600";
  const std::string wtf8 = platform::wtf8_from_utf16(with_lone);
  std::u16string back;
  ASSERT_TRUE(platform::utf16_from_wtf8(wtf8, back));
  EXPECT_EQ(back, with_lone);
  EXPECT_EQ(platform::lossy_utf8(wtf8),
            "a\xEF\xBF\xBD"
            "b😀");
  EXPECT_FALSE(platform::utf16_from_wtf8("\xE9t\xE9", back));
}

TEST(TextTest, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(platform::trim_unicode_whitespace(" \t\u00A0C:\\KORVEL\u3000\u2029\r\n"), "C:\\KORVEL");
  EXPECT_EQ(platform::trim_unicode_whitespace("  "), "");
  EXPECT_EQ(platform::trim_unicode_whitespace(" a b "), "a b");
  // Zero-width space (U+200B) is not White_Space.
  EXPECT_EQ(platform::trim_unicode_whitespace("\u200BK\u200B"), "\u200BK\u200B");
}

}  // namespace
