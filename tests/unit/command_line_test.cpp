#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_line.h"

#ifdef _WIN32
#include "platform/win32_util.h"  // windows.h, which shellapi.h needs first

#include <shellapi.h>
#endif

namespace {

struct QuoteCase {
  const char* arg;
  const char* quoted;
};

// Raw strings: what is written is what the command line holds.
const QuoteCase kQuoteCases[] = {
    {R"(-NoProfile)", R"(-NoProfile)"},
    {R"()", R"("")"},
    {R"(a b)", R"("a b")"},
    {"a\tb", "\"a\tb\""},
    {R"(C:\KORVEL\)", R"(C:\KORVEL\)"},  // nothing to quote: backslashes literal
    {R"(\\serveur\partage)", R"(\\serveur\partage)"},
    {R"(C:\Mes logiciels\)", R"("C:\Mes logiciels\\")"},     // one trailing backslash, doubled
    {R"(C:\Mes logiciels\\)", R"("C:\Mes logiciels\\\\")"},  // two trailing, four
    {R"(a\\b c)", R"("a\\b c")"},                            // inside, not before a quote: as is
    {R"(")", R"("\"")"},
    {R"(a"b)", R"("a\"b")"},
    {R"(a\"b)", R"("a\\\"b")"},  // one backslash before a quote: 2n+1
    {R"(a\\"b)", R"("a\\\\\"b")"},
    {R"(\"")", R"("\\\"\"")"},
    {R"(""")", R"("\"\"\"")"},
    {R"(a"b\)", R"("a\"b\\")"},
    {R"( )", R"(" ")"},
    {R"('L''atelier')", R"('L''atelier')"},
    {"Bureau d’études é", "\"Bureau d’études é\""},
    {"a\nb", "a\nb"},  // only space and tab separate
    {R"($s=(New-Object -ComObject WScript.Shell);$s.WorkingDirectory='C:\KORVEL\')",
     R"x("$s=(New-Object -ComObject WScript.Shell);$s.WorkingDirectory='C:\KORVEL\'")x"},
};

TEST(CommandLineTest, QuotesEachArgumentByTheParserRules) {
  for (const auto& c : kQuoteCases) {
    EXPECT_EQ(platform::windows_quote_argument(c.arg), c.quoted) << c.arg;
  }
}

TEST(CommandLineTest, ProgramInQuotesThenArgumentsSeparatedBySpaces) {
  EXPECT_EQ(platform::windows_command_line(R"(C:\KORVEL\vantorel.exe)", {}),
            R"("C:\KORVEL\vantorel.exe")");
  EXPECT_EQ(platform::windows_command_line(R"(C:\Program Files\p.exe)",
                                           {"-Command", "", "a b", R"(x\")"}),
            R"("C:\Program Files\p.exe" -Command "" "a b" "x\\\"")");
}

#ifdef _WIN32
// The system's own parser reads back every argument of the table, alone and
// all together, and the program name.
std::vector<std::string> parse_with_system(const std::string& line) {
  const auto wide = platform::win32::widen(line);
  EXPECT_TRUE(wide.has_value());
  if (!wide) return {};
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(wide->c_str(), &count);
  EXPECT_NE(argv, nullptr);
  if (argv == nullptr) return {};
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(platform::win32::narrow(argv[i]));
  LocalFree(argv);
  return out;
}

TEST(CommandLineTest, CommandLineToArgvWReadsBackTheArguments) {
  const std::string program = R"(C:\Program Files\KORVEL\p.exe)";
  std::vector<std::string> all;
  for (const auto& c : kQuoteCases) {
    all.push_back(c.arg);
    const std::vector<std::string> expected = {program, c.arg};
    EXPECT_EQ(parse_with_system(platform::windows_command_line(program, {c.arg})), expected)
        << c.arg;
  }
  std::vector<std::string> expected = {program};
  expected.insert(expected.end(), all.begin(), all.end());
  EXPECT_EQ(parse_with_system(platform::windows_command_line(program, all)), expected);
}
#endif

}  // namespace
