// The window's fonts growing with the letters of the texts they show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

namespace {

// Windows' High Contrast Black scheme, 0xRRGGBB.
look::SystemColours black_scheme() {
  look::SystemColours c;
  c.window = 0x000000;
  c.window_text = 0xFFFFFF;
  c.button_face = 0x000000;
  c.button_text = 0xFFFFFF;
  c.highlight = 0x1AEBFF;
  c.highlight_text = 0x000000;
  c.hot_light = 0xFFFF00;
  c.gray_text = 0x3FF23F;
  return c;
}

ImU32 opaque(std::uint32_t hex) {
  return IM_COL32((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF, 0xFF);
}

// With high contrast off, the window keeps its own palette, colour for
// colour.
TEST(PaletteTest, WithoutHighContrastThePaletteIsTheWindowsOwn) {
  const look::Palette p = look::light_palette();
  EXPECT_EQ(p.header_fill, expected::kHeaderFill);
  EXPECT_EQ(p.accent_line, expected::kAccent);
  EXPECT_EQ(p.button_bar_fill, expected::kButtonBarFill);
  EXPECT_EQ(p.central_fill, expected::kCentralFill);
  EXPECT_EQ(p.bar_text, expected::kSecondaryText);
  EXPECT_EQ(p.secondary_text, expected::kSecondaryText);
  EXPECT_EQ(p.success, expected::kSuccess);
  EXPECT_EQ(p.failure, expected::kFailure);
  EXPECT_EQ(p.title, expected::kAccent);
  EXPECT_EQ(p.warning_note, expected::kWarning);
  EXPECT_EQ(p.information_note, expected::kAccent);
  EXPECT_EQ(p.note_text, expected::kNoteText);
  EXPECT_EQ(p.note_fill_alpha, 20);
  EXPECT_EQ(p.control_border, expected::kControlBorder);
  EXPECT_EQ(p.primary_fill, expected::kAccent);
  EXPECT_EQ(p.primary_text, expected::kWhite);
  EXPECT_EQ(p.progress_fill, expected::kAccent);
  EXPECT_FALSE(p.progress_text_on_fill || p.disabled_text || p.button_text);
}

// In high contrast every colour the window draws with is one of the
// system's, each region in its pair.
TEST(PaletteTest, InHighContrastEveryColourIsTheSystems) {
  const look::SystemColours c = black_scheme();
  const look::Palette p = look::high_contrast_palette(c);
  const std::vector<ImU32> system = {
      opaque(c.window),    opaque(c.window_text),    opaque(c.button_face), opaque(c.button_text),
      opaque(c.highlight), opaque(c.highlight_text), opaque(c.hot_light),   opaque(c.gray_text)};
  const ImU32 drawn[] = {p.header_fill,
                         p.accent_line,
                         p.button_bar_fill,
                         p.central_fill,
                         p.bar_text,
                         p.secondary_text,
                         p.success,
                         p.failure,
                         p.title,
                         p.warning_note,
                         p.information_note,
                         p.note_text,
                         p.control_border,
                         p.primary_fill,
                         p.primary_hovered,
                         p.primary_pressed,
                         p.primary_text,
                         p.primary_ring,
                         p.plain_ring,
                         p.field_ring,
                         p.progress_fill,
                         *p.progress_text_on_fill,
                         *p.disabled_text,
                         *p.button_text};
  for (ImU32 colour : drawn) {
    EXPECT_NE(std::find(system.begin(), system.end(), colour), system.end()) << std::hex << colour;
  }
  EXPECT_EQ(p.central_fill, opaque(c.window));
  EXPECT_EQ(p.secondary_text, opaque(c.window_text));
  EXPECT_EQ(p.button_bar_fill, opaque(c.button_face));
  EXPECT_EQ(p.primary_text, opaque(c.button_text));
  EXPECT_EQ(p.progress_fill, opaque(c.highlight));
  EXPECT_EQ(*p.progress_text_on_fill, opaque(c.highlight_text));
  EXPECT_EQ(*p.disabled_text, opaque(c.gray_text));
  EXPECT_EQ(p.note_fill_alpha, 0) << "no tinted fill behind a note's text";
}

// The toolkit's own colours follow: the light scheme, or the system's.
TEST_F(LookTest, TheToolkitsColoursFollowHighContrastAndComeBack) {
  const ImVec4 light_text = ImGui::GetStyle().Colors[ImGuiCol_Text];
  look::set_colours(black_scheme());
  EXPECT_TRUE(look::high_contrast());
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_Text]),
            opaque(0xFFFFFF));
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_FrameBg]),
            opaque(0x000000));
  EXPECT_EQ(look::palette().central_fill, opaque(0x000000));
  look::set_colours(std::nullopt);
  EXPECT_FALSE(look::high_contrast());
  EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_Text].x, light_text.x);
  EXPECT_EQ(look::palette().central_fill, expected::kCentralFill);
}

}  // namespace
