// The window's fonts as the build cuts them down: the letters the window
// promises are there and draw exactly as from the whole DejaVu fonts; the
// letters of other scripts are gone, left to the system's fonts.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "full_fonts.h"
#include "window/text_and_pictures/embedded_assets.h"
#include "window/text_and_pictures/glyph_coverage.h"

// stb_truetype: a rasterizer of the same kind as the one inside Dear ImGui.
#define KORVEL_STB_TRUETYPE
#include "window/text_and_pictures/stb_private.h"

using namespace korvel;

namespace {

class Font {
 public:
  explicit Font(std::span<const std::uint8_t> bytes) {
    ok_ = stbtt_InitFont(&info_, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0)) != 0;
  }
  bool ok() const { return ok_; }
  bool has(char32_t c) const { return stbtt_FindGlyphIndex(&info_, static_cast<int>(c)) != 0; }

  // The letter as the rasterizer draws it at `pixels` high: its advance and
  // its coverage bitmap with the bitmap's place.
  std::vector<int> drawn(char32_t c, float pixels) const {
    const int glyph = stbtt_FindGlyphIndex(&info_, static_cast<int>(c));
    const float scale = stbtt_ScaleForPixelHeight(&info_, pixels);
    int advance = 0, bearing = 0, w = 0, h = 0, x = 0, y = 0;
    stbtt_GetGlyphHMetrics(&info_, glyph, &advance, &bearing);
    unsigned char* bitmap = stbtt_GetGlyphBitmap(&info_, scale, scale, glyph, &w, &h, &x, &y);
    std::vector<int> out{advance, bearing, w, h, x, y};
    out.insert(out.end(), bitmap, bitmap + w * h);
    stbtt_FreeBitmap(bitmap, nullptr);
    return out;
  }

 private:
  stbtt_fontinfo info_{};
  bool ok_ = false;
};

struct Pair {
  const char* name;
  std::span<const std::uint8_t> cut;
  std::span<const std::uint8_t> whole;
};

std::vector<Pair> pairs() {
  return {{"regular", embedded_assets::font_regular(), full_fonts::regular()},
          {"bold", embedded_assets::font_bold(), full_fonts::bold()}};
}

// The window's text sizes and a large one, where a changed outline shows.
constexpr float kSizes[] = {15.0f, 18.0f, 48.0f};

// Letters the window promises: Latin with its extensions, Greek, Cyrillic,
// the signs of the pages.
constexpr char32_t kPromised[] = {
    U'A', U'z', U'é', U'Œ', U'œ', U'ß', U'Ł',   U'ő',   U'ǅ',   U'Ș',   U'ɐ',     U'ạ', U'ữ',
    U'Ⱡ', U'Ꞁ', U'ﬁ', U'Ω', U'ά', U'ἀ', U'Ж',   U'ё',   U'Ԁ',   U'Ꙅ',   U'«',     U'»', U'…',
    U'–', U'—', U'’', U'€', U'™', U'✔', 0x00A0, 0x202F, 0x2009, 0xFFFD, U'\u0301'};

// Letters of scripts the window leaves to the system's fonts, which the whole
// DejaVu Sans has.
constexpr char32_t kLeftToTheSystem[] = {U'Ա', U'ა', U'ש', U'ع', U'⠿', U'♫'};

TEST(EmbeddedFontsTest, ThePromisedLettersDrawAsFromTheWholeFont) {
  for (const Pair& p : pairs()) {
    const Font cut(p.cut), whole(p.whole);
    ASSERT_TRUE(cut.ok() && whole.ok()) << p.name;
    for (char32_t c : kPromised) {
      ASSERT_TRUE(whole.has(c)) << p.name << " " << std::hex << static_cast<unsigned>(c);
      EXPECT_TRUE(cut.has(c)) << p.name << " " << std::hex << static_cast<unsigned>(c);
      for (float size : kSizes) {
        EXPECT_EQ(cut.drawn(c, size), whole.drawn(c, size))
            << p.name << " " << std::hex << static_cast<unsigned>(c) << " at " << size;
      }
    }
  }
}

TEST(EmbeddedFontsTest, EveryLetterKeptDrawsAsFromTheWholeFont) {
  for (const Pair& p : pairs()) {
    const Font cut(p.cut), whole(p.whole);
    ASSERT_TRUE(cut.ok() && whole.ok()) << p.name;
    int kept = 0;
    for (char32_t c = 0x20; c <= 0xFFFF; ++c) {
      if (!cut.has(c)) continue;
      ++kept;
      ASSERT_TRUE(whole.has(c)) << p.name << " " << std::hex << static_cast<unsigned>(c);
      EXPECT_EQ(cut.drawn(c, kSizes[0]), whole.drawn(c, kSizes[0]))
          << p.name << " " << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_GT(kept, 0) << p.name;
  }
}

TEST(EmbeddedFontsTest, TheWindowsOwnLettersAreAllKept) {
  // Every letter of the atlas's base ranges that the whole font has.
  for (const Pair& p : pairs()) {
    const Font cut(p.cut), whole(p.whole);
    for (const CodePointRange& r : kBaseGlyphRanges) {
      for (char32_t c = r.first; c <= r.last; ++c) {
        if (whole.has(c)) {
          EXPECT_TRUE(cut.has(c)) << p.name << " " << std::hex << static_cast<unsigned>(c);
        }
      }
    }
  }
}

TEST(EmbeddedFontsTest, OtherScriptsAreLeftToTheSystemsFonts) {
  for (const Pair& p : pairs()) {
    const Font cut(p.cut), whole(p.whole);
    for (char32_t c : kLeftToTheSystem) {
      EXPECT_TRUE(whole.has(c)) << p.name << " " << std::hex << static_cast<unsigned>(c);
      EXPECT_FALSE(cut.has(c)) << p.name << " " << std::hex << static_cast<unsigned>(c);
    }
  }
  // Cut down to a fraction of the whole.
  EXPECT_LT(embedded_assets::font_regular().size(), full_fonts::regular().size() / 3);
  EXPECT_LT(embedded_assets::font_bold().size(), full_fonts::bold().size() / 3);
}

}  // namespace
