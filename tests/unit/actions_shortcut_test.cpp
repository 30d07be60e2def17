#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "actions/shortcut.h"
#include "engine/installed_program.h"
#include "program_path_cases.h"
#include "test_support.h"

using namespace korvel;

namespace {

// The shortcut's target for each kind of folder text: on Windows by the
// Windows rule of joining.
TEST(ActionsShortcutTest, InstalledProgramPathJoinRule) {
#ifdef _WIN32
  for (const test::ProgramPathCase& c : test::kProgramPathCases) {
    EXPECT_EQ(installed_program_path(c.folder), c.program) << c.folder;
  }
  // The program is where the installation put it: in the folder Windows
  // made, without the spaces and periods that end the path, and without the
  // one period that ends a name on the way, whose spaces stay.
  EXPECT_EQ(installed_program_path(R"(C:\KORVEL .)"), R"(C:\KORVEL\vantorel.exe)");
  EXPECT_EQ(installed_program_path(R"(C:\Logiciels \KORVEL\)"),
            R"(C:\Logiciels \KORVEL\vantorel.exe)");
  EXPECT_EQ(installed_program_path(R"(C:\Logiciels.\KORVEL)"),
            R"(C:\Logiciels\KORVEL\vantorel.exe)");
#else
  EXPECT_EQ(installed_program_path("/opt/KORVEL"), "/opt/KORVEL/vantorel.exe");
  EXPECT_EQ(installed_program_path("/opt/KORVEL/"), "/opt/KORVEL/vantorel.exe");
#endif
}

TEST(ActionsShortcutTest, QuoteForPowershellDoublesOnlySingleQuotes) {
  const struct {
    const char* path;
    const char* quoted;
  } cases[] = {
      {R"(C:\L'atelier)", R"(C:\L''atelier)"},
      {"C:\\L\u2019atelier", "C:\\L\u2019\u2019atelier"},
      {"\u2018a\u201Ab\u201B", "\u2018\u2018a\u201A\u201Ab\u201B\u201B"},
      {"''", "''''"},
      // Literal between single quotes: left alone.
      {R"(C:\$env:TEMP\`n\x)", R"(C:\$env:TEMP\`n\x)"},
      {R"(C:\Mes logiciels\KORVEL\)", R"(C:\Mes logiciels\KORVEL\)"},
      {"\"double\" \u201Cdouble\u201D", "\"double\" \u201Cdouble\u201D"},
      // Neighbours of the quotes in UTF-8 (U+2014, U+201C, U+2026, U+0119).
      {"\u2014\u201C\u2026\u0119", "\u2014\u201C\u2026\u0119"},
      {"é", "é"},
      {"", ""},
      // Not UTF-8: passed through byte for byte, cut sequence at the end too.
      {"a\xE2\x80", "a\xE2\x80"},
      {"\xFF'", "\xFF''"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote_for_powershell(c.path), c.quoted) << c.path;
  }
}

TEST(ActionsShortcutTest, ScriptTemplate) {
  const struct {
    const char* program;
    const char* folder;
    const char* script;
  } cases[] = {
      {R"(C:\KORVEL\vantorel.exe)", R"(C:\KORVEL)",
       R"($s=(New-Object -ComObject WScript.Shell).CreateShortcut([Environment]::GetFolderPath('Desktop')+'\KORVEL - Vantorel.lnk');$s.TargetPath='C:\KORVEL\vantorel.exe';$s.WorkingDirectory='C:\KORVEL';$s.Description='KORVEL - Vantorel';$s.Save())"},
      {R"(C:\KORVEL\vantorel.exe)", R"(C:\KORVEL\)",
       R"($s=(New-Object -ComObject WScript.Shell).CreateShortcut([Environment]::GetFolderPath('Desktop')+'\KORVEL - Vantorel.lnk');$s.TargetPath='C:\KORVEL\vantorel.exe';$s.WorkingDirectory='C:\KORVEL\';$s.Description='KORVEL - Vantorel';$s.Save())"},
      {R"(D:\L'atelier\vantorel.exe)", R"(D:\L'atelier)",
       R"($s=(New-Object -ComObject WScript.Shell).CreateShortcut([Environment]::GetFolderPath('Desktop')+'\KORVEL - Vantorel.lnk');$s.TargetPath='D:\L''atelier\vantorel.exe';$s.WorkingDirectory='D:\L''atelier';$s.Description='KORVEL - Vantorel';$s.Save())"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shortcut_script(c.program, c.folder), c.script) << c.folder;
  }
}

TEST(ActionsShortcutTest, ArgumentsForTheInstalledProgram) {
#ifdef _WIN32
  const std::string folder = R"(C:\L'atelier\)";
  const std::string quoted_paths =
      R"($s.TargetPath='C:\L''atelier\vantorel.exe';$s.WorkingDirectory='C:\L''atelier\';)";
#else
  const std::string folder = "/opt/L'atelier/";
  const std::string quoted_paths =
      R"($s.TargetPath='/opt/L''atelier/vantorel.exe';$s.WorkingDirectory='/opt/L''atelier/';)";
#endif
  const std::vector<std::string> args = shortcut_arguments(folder);
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], "-NoProfile");
  EXPECT_EQ(args[1], "-NonInteractive");
  EXPECT_EQ(args[2], "-Command");
  EXPECT_EQ(args[3], shortcut_script(installed_program_path(folder), folder));
  EXPECT_NE(args[3].find(quoted_paths), std::string::npos) << args[3];
#ifdef _WIN32
  // The working folder is the folder the installation made, as the target.
  EXPECT_EQ(shortcut_arguments(R"(C:\KORVEL. )")[3],
            shortcut_script(R"(C:\KORVEL\vantorel.exe)", R"(C:\KORVEL)"));
#endif
}

#ifndef _WIN32
// The native build runs the action against a stand-in for PowerShell named by
// KORVEL_TEST_POWERSHELL. (The Windows code always starts the system's
// PowerShell; it is tested under Wine with a fake in a prefix of its own.)
class FakePowershell {
 public:
  FakePowershell() {
    script_ = dir_.path() / "powershell";
    test::write_file(script_,
                     "#!/bin/sh\n"
                     "here=$(dirname \"$0\")\n"
                     "pwd > \"$here/cwd\"\n"
                     "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$here/args\"\n"
                     "case $(cat \"$here/code\") in\n"
                     "  signal) kill -9 $$ ;;\n"
                     "  *) exit $(cat \"$here/code\") ;;\n"
                     "esac\n");
    std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
    set(script_.string());
  }
  ~FakePowershell() { ::unsetenv("KORVEL_TEST_POWERSHELL"); }

  static void set(const std::string& path) { ::setenv("KORVEL_TEST_POWERSHELL", path.c_str(), 1); }
  void exit_with(const std::string& code) { test::write_file(dir_.path() / "code", code); }
  bool ran() const { return std::filesystem::exists(dir_.path() / "args"); }
  std::vector<std::string> args() const {
    const std::string raw = test::read_file(dir_.path() / "args");
    std::vector<std::string> out;
    std::string::size_type start = 0;
    for (auto end = raw.find('\0'); end != std::string::npos; end = raw.find('\0', start)) {
      out.push_back(raw.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }
  std::string cwd() const { return test::read_file(dir_.path() / "cwd"); }
  std::filesystem::path path() const { return dir_.path(); }

 private:
  test::ScratchDir dir_;
  std::filesystem::path script_;
};

TEST(ActionsShortcutTest, RunsPowershellWithTheFourArgumentsAndSucceedsOnZero) {
  FakePowershell fake;
  fake.exit_with("0");
  const std::string folder = "/opt/Bureau d'études";
  EXPECT_EQ(create_desktop_shortcut(folder), std::nullopt);
  ASSERT_TRUE(fake.ran());
  EXPECT_EQ(fake.args(), shortcut_arguments(folder));
  // Not in the installer's current folder (often a downloads folder), where
  // it would find what it loads by name: in the system's own, "/" here.
  EXPECT_EQ(fake.cwd(), "/\n");
}

// PowerShell runs elsewhere: a relative folder, taken from the installer's
// current folder, reaches it in full.
TEST(ActionsShortcutTest, RelativeFolderGoesInFull) {
  FakePowershell fake;
  fake.exit_with("0");
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(create_desktop_shortcut("KORVEL"), std::nullopt);
  ASSERT_TRUE(fake.ran());
  const std::vector<std::string> args = fake.args();
  ASSERT_EQ(args.size(), 4u);
  EXPECT_NE(args[3].find("$s.TargetPath='" + here +
                         "/KORVEL/vantorel.exe';"
                         "$s.WorkingDirectory='" +
                         here + "/KORVEL';"),
            std::string::npos)
      << args[3];
}

TEST(ActionsShortcutTest, EveryOtherOutcomeGivesTheMessage) {
  for (const char* code : {"1", "2", "255", "signal"}) {
    FakePowershell fake;
    fake.exit_with(code);
    EXPECT_EQ(create_desktop_shortcut("/opt/KORVEL"),
              "Le raccourci sur le bureau n'a pas pu être créé.")
        << code;
    EXPECT_TRUE(fake.ran()) << code;
  }
}

TEST(ActionsShortcutTest, MissingPowershellGivesTheMessage) {
  FakePowershell fake;
  FakePowershell::set((fake.path() / "absent" / "powershell").string());
  const std::string message = "Le raccourci sur le bureau n'a pas pu être créé.";
  EXPECT_EQ(create_desktop_shortcut("/opt/KORVEL"), message);
  ::unsetenv("KORVEL_TEST_POWERSHELL");
  EXPECT_EQ(create_desktop_shortcut("/opt/KORVEL"), message);
  EXPECT_FALSE(fake.ran());
}
#endif

}  // namespace
