// The Windows forms of long paths, on the real Windows code (under Wine in
// the cross build).
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/fs.h"
#include "platform/target_tree.h"
#include "platform/win32_util.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::win32::file_api_form;

const std::wstring kDeep = L"C:\\" + std::wstring(300, L'd') + L"\\KORVEL";

TEST(Win32PathsTest, TheLongFormFollowsTheResolvedLengthNotTheGivenOne) {
  const struct {
    std::wstring given;
    std::optional<std::wstring> full;
    std::wstring expected;
  } cases[] = {
      {L"C:\\KORVEL", L"C:\\KORVEL", L"C:\\KORVEL"},
      // A short relative path under a deep current folder.
      {L"KORVEL", kDeep, L"\\\\?\\" + kDeep},
      {L"D:KORVEL", kDeep, L"\\\\?\\" + kDeep},
      {L"\\\\serveur\\partage\\" + std::wstring(300, L'd'),
       L"\\\\serveur\\partage\\" + std::wstring(300, L'd'),
       L"\\\\?\\UNC\\serveur\\partage\\" + std::wstring(300, L'd')},
      // Already verbatim or a device: as it is.
      {L"\\\\?\\" + kDeep, L"\\\\?\\" + kDeep, L"\\\\?\\" + kDeep},
      {L"\\\\.\\COM1", L"\\\\.\\COM1", L"\\\\.\\COM1"},
      // Nothing resolved: the text as given.
      {L"KORVEL", std::nullopt, L"KORVEL"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_api_form(c.given, c.full), c.expected);
}

// Folder names of `levels` components of 24 characters below `root`.
fs::path deep_folder(const fs::path& root, int levels) {
  fs::path p = root;
  for (int i = 0; i < levels; ++i) p /= L"dossier_au_nom_long_" + std::to_wstring(100 + i);
  return p;
}

// std::filesystem takes the verbatim form for long paths.
fs::path verbatim(const fs::path& p) { return fs::path(L"\\\\?\\" + p.wstring()); }

TEST(Win32PathsTest, RelativeTargetUnderADeepCurrentFolderInstalls) {
  test::ScratchDir scratch;
  const fs::path deep = deep_folder(scratch.path(), 12);
  ASSERT_GT(deep.wstring().size(), 300u);
  fs::create_directories(verbatim(deep));
  const fs::path before = fs::current_path();
  if (!SetCurrentDirectoryW(verbatim(deep).c_str())) {
    GTEST_SKIP() << "this system keeps the current folder within MAX_PATH";
  }
  const auto wide = platform::win32::widen_path("KORVEL");
  platform::TargetTree tree("KORVEL", platform::LinkRule::kStandardUser);
  const platform::MaybeFileError error = tree.make_folder("");
  platform::FileWriter file;
  const platform::MaybeFileError open_error = tree.replace_file("vantorel.exe", file);
  file.close();
  SetCurrentDirectoryW(before.c_str());
  ASSERT_TRUE(wide);
  EXPECT_EQ(*wide, L"\\\\?\\" + deep.wstring() + L"\\KORVEL");
  EXPECT_FALSE(error) << error->text;
  EXPECT_FALSE(open_error) << open_error->text;
  EXPECT_TRUE(fs::is_regular_file(verbatim(deep / L"KORVEL" / L"vantorel.exe")));
}

TEST(Win32PathsTest, PathsBeyondMaxPathTakeTheirShortNamesOrNone) {
  test::ScratchDir scratch;
  const std::string shallow = scratch.sub("KORVEL");
  fs::create_directories(scratch.path() / "KORVEL");
  EXPECT_EQ(platform::path_within_max_path(shallow), shallow);

  // 12 long names: over MAX_PATH, and far within it as 8.3 names.
  const fs::path deep = deep_folder(scratch.path(), 12);
  fs::create_directories(verbatim(deep));
  const auto deep_text = platform::win32::narrow(deep.wstring());
  const auto short_form = platform::path_within_max_path(deep_text);
  ASSERT_TRUE(short_form) << "no short names on this volume";
  EXPECT_LE(short_form->size(), static_cast<size_t>(MAX_PATH - 2));
  // The same folder under another name.
  wchar_t long_form[32768];
  const DWORD n = GetLongPathNameW(platform::win32::widen(*short_form)->c_str(), long_form, 32768);
  EXPECT_EQ(std::wstring(long_form, n), deep.wstring()) << *short_form;

  // 40 long names: too deep even as short names.
  const fs::path deeper = deep_folder(scratch.path(), 40);
  fs::create_directories(verbatim(deeper));
  EXPECT_EQ(platform::path_within_max_path(platform::win32::narrow(deeper.wstring())),
            std::nullopt);
  // A path that does not exist has no short name either.
  EXPECT_EQ(platform::path_within_max_path(deep_text + "\\absent"), std::nullopt);
}

}  // namespace

#endif  // _WIN32
