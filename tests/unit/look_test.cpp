// The window's fonts growing with the letters of the texts they show.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "expected_look.h"
#include "headless_gui.h"
#include "imgui.h"
#include "platform/fonts.h"
#include "test_support.h"
#include "window/text_and_pictures/font_fallback.h"
#include "window/ui/look.h"

using namespace korvel;

namespace {

using Texts = std::vector<std::string_view>;

class LookTest : public ::testing::Test {
 protected:
  test::HeadlessGui gui;

  static bool drawn(const ImFont* font, char32_t c) {
    return font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
  }
};

// Each test uses letters of its own: what the fonts hold lasts as long as
// the process, as it does in the window.
TEST_F(LookTest, GreekCyrillicAndLatinExtendedBComeFromTheEmbeddedFont) {
  const look::Fonts& fonts = look::fonts();
  EXPECT_FALSE(drawn(fonts.text, U'Щ'));
  EXPECT_TRUE(look::cover(Texts{"C:\\Users\\Щука", "Ψ ǅ"}));
  for (char32_t c : std::u32string_view(U"ЩукаΨǅ")) {
    EXPECT_TRUE(drawn(look::fonts().text, c)) << static_cast<unsigned>(c);
  }
  // Only the text font, which draws the folder and the messages, grows.
  EXPECT_FALSE(drawn(look::fonts().strong16, U'Щ'));
  // Nothing new: no rebuild.
  EXPECT_FALSE(look::cover(Texts{"Щука"}));

  // A new scale keeps the letters.
  look::apply(2.0f);
  EXPECT_TRUE(drawn(look::fonts().text, U'Щ'));
  EXPECT_EQ(look::fonts().text->FontSize, expected::kTextSize * 2.0f);
}

TEST_F(LookTest, OtherScriptsComeFromTheSystemsFonts) {
  // Whether this system has a font with Chinese characters, among the files
  // the window looks for.
  bool system_has_them = false;
  for (std::string_view file : font_files_for(Script::Han, HanStyle::Chinese)) {
    if (auto mapped = platform::open_system_font(file)) {
      const auto face = TrueTypeFace::open(mapped->bytes());
      system_has_them = system_has_them || (face && face->has_glyph(U'桌'));
    }
  }
  int width = 0, height = 0;
  unsigned char* pixels = nullptr;
  ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
  const int before = width * height;

  EXPECT_TRUE(look::cover(Texts{"D:\\桌面\\Ελλάδα"}));
  EXPECT_TRUE(drawn(look::fonts().text, U'λ'));
  EXPECT_EQ(drawn(look::fonts().text, U'桌'), system_has_them);
  EXPECT_EQ(drawn(look::fonts().text, U'面'), system_has_them);
  // Letters that no font has leave the toolkit's U+FFFD in their place.
  EXPECT_TRUE(drawn(look::fonts().text, 0xFFFD));

  // Two letters more cost little room in the atlas.
  ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
  EXPECT_LE(width * height, before * 5 / 4);
}

}  // namespace
