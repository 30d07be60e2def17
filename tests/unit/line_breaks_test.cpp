#include "window/text_and_pictures/line_breaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvel;

namespace {

// The lines as texts; every letter one unit wide unless `advance` says
// otherwise.
std::vector<std::string> lines_of(
    const std::string& text, float width,
    const line_breaks::Advance& advance = [](char32_t) { return 1.0f; }) {
  std::vector<std::string> out;
  for (const line_breaks::Line& line : line_breaks::break_lines(text, width, advance)) {
    out.push_back(text.substr(line.begin, line.end - line.begin));
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(LineBreaksTest, FrenchSignsStayWithTheirWord) {
  const std::string installed =
      "KORVEL est déjà installé ici. Le programme et l'aide seront remplacés ; vos symboles, "
      "profils et réglages sont conservés.";
  const std::string program_files =
      "KORVEL doit pouvoir écrire dans son dossier (mises à jour, profils de cabinet). Dans « "
      "Program Files », ce n'est possible qu'avec les droits d'administrateur : préférez "
      "C:\\KORVEL.";
  const std::string open =
      "KORVEL est peut-être ouvert : fermez-le, puis cliquez sur « Réessayer ».";
  const struct {
    std::string text;
    float width;
    Lines lines;
  } cases[] = {
      // At these widths, breaking at every space would start a line with ";".
      {installed,
       36,
       {"KORVEL est déjà installé ici. Le", "programme et l'aide seront",
        "remplacés ; vos symboles, profils et", "réglages sont conservés."}},
      {installed,
       69,
       {"KORVEL est déjà installé ici. Le programme et l'aide seront",
        "remplacés ; vos symboles, profils et réglages sont conservés."}},
      {installed,
       24,
       {"KORVEL est déjà installé", "ici. Le programme et", "l'aide seront", "remplacés ; vos",
        "symboles, profils et", "réglages sont conservés."}},
      // ... with "»" or a line ending in "«".
      {program_files,
       50,
       {"KORVEL doit pouvoir écrire dans son dossier (mises",
        "à jour, profils de cabinet). Dans « Program",
        "Files », ce n'est possible qu'avec les droits",
        "d'administrateur : préférez C:\\KORVEL."}},
      // ... with ":", and with "»." alone.
      {open,
       27,
       {"KORVEL est peut-être", "ouvert : fermez-le, puis", "cliquez sur « Réessayer »."}},
      {open,
       24,
       {"KORVEL est peut-être", "ouvert : fermez-le, puis", "cliquez sur", "« Réessayer »."}},
      {"Espace nécessaire : 90 Mo environ.", 18, {"Espace", "nécessaire : 90 Mo", "environ."}},
      {"Oui Attention !", 13, {"Oui", "Attention !"}},
      {"Et le dossier ?", 13, {"Et le", "dossier ?"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lines_of(c.text, c.width), c.lines) << c.text << " at " << c.width;
  }
}

TEST(LineBreaksTest, LinesAndSpaces) {
  const struct {
    std::string text;
    float width;
    Lines lines;
  } cases[] = {
      {"", 10, {""}},
      {"tout tient", 10, {"tout tient"}},
      // The spaces at a break are not drawn, however many.
      {"a   b", 2, {"a", "b"}},
      // Spaces at the end take no room; spaces at the start indent.
      {"abc   ", 3, {"abc"}},
      {"  ab cd", 4, {"  ab", "cd"}},
      // A no-break space is a letter like any other.
      {"a\u00A0b c", 3, {"a\u00A0b", "c"}},
      // A letter is a code point, not a byte.
      {"éééé éé", 4, {"éééé", "éé"}},
      // Line breaks, also as "\r\n", and the empty line between two.
      {"a\r\nb", 10, {"a", "b"}},
      {"KORVEL est peut-être ouvert : fermez-le, puis cliquez sur « Réessayer ».\n\n"
       "(C:\\KORVEL\\vantorel.exe : Accès refusé. (os error 32))",
       30,
       {"KORVEL est peut-être ouvert :", "fermez-le, puis cliquez sur", "« Réessayer ».", "",
        "(C:\\KORVEL\\vantorel.exe :", "Accès refusé. (os error 32))"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lines_of(c.text, c.width), c.lines) << c.text << " at " << c.width;
  }
}

TEST(LineBreaksTest, WordsWiderThanALineAreCut) {
  const struct {
    std::string text;
    float width;
    Lines lines;
  } cases[] = {
      // A path wider than a line goes to a line of its own and is cut after
      // the last separator that fits; its " :" stays with its last name.
      {"Impossible d'écrire C:\\Users\\Jean\\Documents\\KORVEL\\vantorel.exe : Accès refusé.",
       20,
       {"Impossible d'écrire", "C:\\Users\\Jean\\", "Documents\\KORVEL\\", "vantorel.exe : Accès",
        "refusé."}},
      {"Paquet illisible (chemin symboles/normes/électricité/prises.sym)",
       20,
       {"Paquet illisible", "(chemin", "symboles/normes/", "électricité/", "prises.sym)"}},
      // Without a separator: at a joining space rather than inside a word...
      {"remplacés ; vos", 10, {"remplacés", "; vos"}},
      // ... and anywhere when there is none, at least one letter a line.
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"abc", 0.5f, {"a", "b", "c"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lines_of(c.text, c.width), c.lines) << c.text << " at " << c.width;
  }
}

TEST(LineBreaksTest, LinesFollowTheLettersWidths) {
  const auto advance = [](char32_t c) { return c == U'W' ? 3.0f : 1.0f; };
  EXPECT_EQ(lines_of("WW a", 7, advance), (Lines{"WW", "a"}));
  EXPECT_EQ(lines_of("WW a", 8, advance), (Lines{"WW a"}));

  const std::string text = "WW a\nb";
  const auto lines = line_breaks::break_lines(text, 7, advance);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].begin, 0u);
  EXPECT_EQ(lines[0].end, 2u);
  EXPECT_FLOAT_EQ(lines[0].width, 6.0f);
  EXPECT_EQ(lines[1].begin, 3u);
  EXPECT_EQ(lines[1].end, 4u);
  EXPECT_FLOAT_EQ(lines[1].width, 1.0f);
  EXPECT_EQ(lines[2].begin, 5u);
  EXPECT_EQ(lines[2].end, 6u);
}

}  // namespace
