#include "window/text_and_pictures/font_fallback.h"

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <vector>

#include "full_fonts.h"
#include "window/text_and_pictures/embedded_assets.h"

using namespace korvel;

namespace {

TEST(FontFallbackTest, ScriptsOfLetters) {
  const struct {
    char32_t c;
    Script script;
  } cases[] = {
      {U'ש', Script::Hebrew},   {0xFB2A, Script::Hebrew},  {U'ع', Script::Arabic},
      {0xFEFB, Script::Arabic}, {U'क', Script::Indic},     {U'ก', Script::Thai},
      {0x1780, Script::Thai},   {0x1000, Script::Myanmar}, {0x1200, Script::Ethiopic},
      {U'中', Script::Han},     {0x3001, Script::Han},     {0xFF21, Script::Han},
      {0x9FFF, Script::Han},    {U'あ', Script::Kana},     {U'カ', Script::Kana},
      {0xFF71, Script::Kana},   {U'한', Script::Hangul},   {0x3131, Script::Hangul},
      {0x1100, Script::Hangul}, {0xFFA1, Script::Hangul},  {U'Ж', Script::Other},
      {U'Ω', Script::Other},    {0x0F40, Script::Other},   {0x058F, Script::Other},
      {0x0590, Script::Hebrew}, {0xFFFD, Script::Other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(script_of(c.c), c.script) << std::hex << static_cast<unsigned>(c.c);
  }
}

TEST(FontFallbackTest, ChineseCharactersTakeTheFormsOfTheLettersBesideThem) {
  EXPECT_EQ(han_style(std::u32string_view(U"中文")), HanStyle::Chinese);
  EXPECT_EQ(han_style(std::u32string_view(U"日本語のフォルダ")), HanStyle::Japanese);
  EXPECT_EQ(han_style(std::u32string_view(U"한국어 漢字")), HanStyle::Korean);
  EXPECT_EQ(han_style(std::u32string_view(U"한あ")), HanStyle::Japanese);
  // The first choice for each: the user interface font of that language.
  EXPECT_EQ(font_files_for(Script::Han, HanStyle::Chinese).front(), "msyh.ttc");
  EXPECT_EQ(font_files_for(Script::Han, HanStyle::Japanese).front(), "YuGothR.ttc");
  EXPECT_EQ(font_files_for(Script::Han, HanStyle::Korean).front(), "malgun.ttf");
  EXPECT_EQ(font_files_for(Script::Arabic, HanStyle::Chinese).front(), "segoeui.ttf");
  EXPECT_EQ(font_files_for(Script::Hebrew, HanStyle::Chinese).front(), "segoeui.ttf");
}

// System font folders of a test's own: "segoeui.ttf" is not a font,
// "arial.ttf" and "msyh.ttc" are the whole DejaVu Sans (which has Hebrew and
// Arabic letters but no Chinese ones); nothing else exists. Records what is
// opened.
class FakeFonts {
 public:
  FontFallback::Opener opener() {
    return [this](std::string_view name) -> std::optional<FontBytes> {
      opened.emplace_back(name);
      static const std::string garbage(4096, 'x');
      if (name == "segoeui.ttf") {
        return FontBytes{{reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size()},
                         nullptr};
      }
      if (name == "arial.ttf" || name == "msyh.ttc") {
        return FontBytes{full_fonts::regular(), nullptr};
      }
      return std::nullopt;
    };
  }
  std::vector<std::string> opened;
};

TEST(FontFallbackTest, EachLetterComesFromTheFirstFileThatDrawsIt) {
  FakeFonts fonts;
  FontFallback fallback(fonts.opener());
  const std::u32string missing = U"\u05E9\u0639\u0F40\u4E2D";  // ש ع, Tibetan, 中
  const std::vector<FallbackFont> chosen = fallback.fonts_for(missing);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].file, "arial.ttf");
  EXPECT_EQ(chosen[0].code_points, (std::vector<char32_t>{0x5E9, 0x639}));
  EXPECT_EQ(chosen[0].data.bytes.data(), full_fonts::regular().data());
  // Each file was opened once in the call, however many letters tried it.
  for (const std::string& name : fonts.opened) {
    EXPECT_EQ(std::count(fonts.opened.begin(), fonts.opened.end(), name), 1) << name;
  }

  // The next rebuild opens only the file it merges.
  fonts.opened.clear();
  EXPECT_EQ(fallback.fonts_for(missing).size(), 1u);
  EXPECT_EQ(fonts.opened, std::vector<std::string>{"arial.ttf"});
}

TEST(FontFallbackTest, ANewStyleOfChineseCharactersChoosesTheirFilesAgain) {
  FakeFonts fonts;
  FontFallback fallback(fonts.opener());
  EXPECT_TRUE(fallback.fonts_for(std::u32string_view(U"中")).empty());
  EXPECT_EQ(fonts.opened.front(), "msyh.ttc");

  fonts.opened.clear();
  EXPECT_TRUE(fallback.fonts_for(std::u32string_view(U"中한")).empty());
  ASSERT_FALSE(fonts.opened.empty());
  EXPECT_EQ(fonts.opened.front(), "malgun.ttf");

  fonts.opened.clear();
  EXPECT_TRUE(fallback.fonts_for(std::u32string_view(U"中")).empty());
  ASSERT_FALSE(fonts.opened.empty());
  EXPECT_EQ(fonts.opened.front(), "msyh.ttc");
}

// `font` as the first font of a TrueType collection, the form of Windows's
// Chinese, Japanese and Korean fonts (msyh.ttc): a "ttcf" header before it,
// and its tables' offsets, which count from the start of the file, moved by
// the header's length.
std::vector<std::uint8_t> as_collection(std::span<const std::uint8_t> font) {
  std::vector<std::uint8_t> out = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16};
  const std::size_t header = out.size();
  out.insert(out.end(), font.begin(), font.end());
  const std::size_t tables = (font[4] << 8) | font[5];
  for (std::size_t i = 0; i < tables; ++i) {
    std::uint8_t* field = &out[header + 12 + 16 * i + 8];
    std::uint32_t offset = (field[0] << 24) | (field[1] << 16) | (field[2] << 8) | field[3];
    offset += static_cast<std::uint32_t>(header);
    for (int b = 0; b < 4; ++b) field[b] = static_cast<std::uint8_t>(offset >> (24 - 8 * b));
  }
  return out;
}

TEST(FontFallbackTest, TrueTypeFaceReadsOnlyFonts) {
  const auto face = TrueTypeFace::open(embedded_assets::font_regular());
  ASSERT_TRUE(face.has_value());
  EXPECT_TRUE(face->has_glyph(U'Ж'));
  EXPECT_TRUE(face->has_glyph(0x1F6));  // Ƕ, Latin Extended-B
  EXPECT_TRUE(face->has_glyph(U'Ω'));
  EXPECT_FALSE(face->has_glyph(U'中'));
  // The first font of a collection.
  const std::vector<std::uint8_t> collection = as_collection(embedded_assets::font_regular());
  const auto first = TrueTypeFace::open(collection);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->has_glyph(U'Ж'));
  EXPECT_FALSE(first->has_glyph(U'中'));

  const std::uint8_t junk[64] = {1, 2, 3};
  EXPECT_FALSE(TrueTypeFace::open(junk).has_value());
  EXPECT_FALSE(TrueTypeFace::open({}).has_value());
}

}  // namespace
