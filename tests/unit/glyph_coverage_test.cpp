#include "window/text_and_pictures/glyph_coverage.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "window/state/installer_app.h"

using namespace korvel;

namespace {

using Texts = std::vector<std::string_view>;

TEST(GlyphCoverageTest, CodePointsAsTheToolkitDrawsThem) {
  const struct {
    std::string text;
    std::vector<char32_t> drawn;
  } cases[] = {
      {"C:\\É", {'C', ':', '\\', 0xC9}},
      {"Жё", {0x416, 0x451}},
      {"中文", {0x4E2D, 0x6587}},
      // Line breaks and other control characters draw nothing.
      {"a\nb\tc", {'a', 'b', 'c'}},
      // Beyond U+FFFF the toolkit's 16-bit glyphs give up: U+FFFD.
      {"\xF0\x9F\x98\x80", {0xFFFD}},
      // Ill-formed: a lone surrogate (WTF-8), an overlong form, a cut-off
      // sequence, a stray continuation byte; the next letter still counts.
      {"\xED\xA0\x80x", {0xFFFD, 0xFFFD, 0xFFFD, 'x'}},
      {"\xC0\xAFy", {0xFFFD, 0xFFFD, 'y'}},
      {"\xE4\xB8", {0xFFFD, 0xFFFD}},
      {"\x80Ω", {0xFFFD, 0x3A9}},
  };
  for (const auto& c : cases) EXPECT_EQ(drawn_code_points(c.text), c.drawn) << c.text;
}

TEST(GlyphCoverageTest, TheWindowsOwnTextsNeedNothingBeyondTheBase) {
  GlyphCoverage coverage;
  const Texts texts{"C:\\KORVEL",
                    "Créer le raccourci « KORVEL - Vantorel » sur le bureau",
                    "Installation en cours…",
                    "✔ KORVEL est installé",
                    "Œuvre – 12 € ‹›",
                    "\xFF\xFE not text"};
  EXPECT_FALSE(coverage.take(texts));
  EXPECT_TRUE(coverage.extras().empty());
}

TEST(GlyphCoverageTest, NewLettersGrowTheExtrasOnce) {
  GlyphCoverage coverage;
  EXPECT_TRUE(coverage.take(Texts{"C:\\Пользователи\\Ёж"}));
  const std::vector<char32_t> cyrillic{0x401, 0x41F, 0x430, 0x432, 0x435, 0x436,
                                       0x437, 0x438, 0x43B, 0x43E, 0x442, 0x44C};
  EXPECT_EQ(coverage.extras(), cyrillic);
  // The same letters, or fewer, need no new atlas.
  EXPECT_FALSE(coverage.take(Texts{"C:\\Пользователи\\Ёж"}));
  EXPECT_FALSE(coverage.take(Texts{"C:\\Ёж", "plain"}));
  // One new letter in any of the texts does; the old letters stay.
  EXPECT_TRUE(coverage.take(Texts{"C:\\Ёж", "échec : 文"}));
  EXPECT_EQ(coverage.extras().size(), cyrillic.size() + 1);
  EXPECT_EQ(coverage.extras().back(), char32_t{0x6587});
}

TEST(GlyphCoverageTest, PastTheLimitTheExtrasRestartFromWhatIsShown) {
  GlyphCoverage coverage;
  auto letters = [](char32_t first, std::size_t count) {
    std::string s;
    for (char32_t c = first; c < first + count; ++c) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
  };
  const std::size_t half = GlyphCoverage::kMaxExtraGlyphs / 2 + 1;
  const std::string first = letters(0x4E00, half);
  const std::string second = letters(0x6000, half);
  EXPECT_TRUE(coverage.take(Texts{first}));
  EXPECT_EQ(coverage.extras().size(), half);
  EXPECT_TRUE(coverage.take(Texts{second}));
  EXPECT_EQ(coverage.extras().size(), half);
  EXPECT_EQ(coverage.extras().front(), char32_t{0x6000});

  // More letters at once than the limit: the first ones by code point, and
  // no rebuild at every later frame that shows the same text.
  const std::string many = letters(0x7000, GlyphCoverage::kMaxExtraGlyphs + 10);
  EXPECT_TRUE(coverage.take(Texts{many}));
  EXPECT_EQ(coverage.extras().size(), GlyphCoverage::kMaxExtraGlyphs);
  EXPECT_EQ(coverage.extras().front(), char32_t{0x7000});
  EXPECT_FALSE(coverage.take(Texts{many}));
}

TEST(GlyphCoverageTest, GlyphRangesInTheToolkitsForm) {
  const std::vector<char32_t> letters{0x391, 0x392, 0x393, 0x3A9, 0x4E2D};
  EXPECT_EQ(glyph_ranges(false, letters),
            (std::vector<std::uint16_t>{0x391, 0x393, 0x3A9, 0x3A9, 0x4E2D, 0x4E2D, 0}));
  EXPECT_EQ(glyph_ranges(false, {}), std::vector<std::uint16_t>{0});
  const std::vector<std::uint16_t> with_base = glyph_ranges(true, letters);
  ASSERT_EQ(with_base.size(), std::size(kBaseGlyphRanges) * 2 + 7);
  EXPECT_EQ(with_base[0], 0x20);
  EXPECT_EQ(with_base[with_base.size() - 3], 0x4E2D);
}

TEST(GlyphCoverageTest, OutsideTextsAreTheFolderAndAFailureMessage) {
  InstallerApp app(std::nullopt, 1);
  app.folder = "  D:\\Données ";
  EXPECT_EQ(outside_texts(app), Texts{"  D:\\Données "});
  app.stage = Failed{InstallFailure{"Accès refusé (os error 5)"}};
  EXPECT_EQ(outside_texts(app), (Texts{"  D:\\Données ", "Accès refusé (os error 5)"}));
}

}  // namespace
