// The frame layout, drawn with the GUI toolkit but no window or renderer: the
// toolkit lays out and records draw commands, which these tests read.
#include "window/ui/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "expected_look.h"
#include "headless_gui.h"
#include "imgui.h"
#include "test_support.h"
#include "window/ui/button_row.h"
#include "window/ui/look.h"

using namespace korvel;

namespace {

constexpr std::uint64_t kTotal = test::kSampleTotalBytes;
constexpr TextureId kLogo{0x1234};
using Gui = test::HeadlessGui;

struct Box {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  bool empty() const { return x0 > x1; }
  void add(ImVec2 p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
};

// The extent of what the last frame drew with `texture`, optionally only in
// colour `colour`, above `below_y` and from `from_y` down.
Box drawn_with(ImTextureID texture, std::optional<ImU32> colour = std::nullopt,
               float below_y = 1e9f, float from_y = -1e9f) {
  Box box;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback != nullptr || cmd.TextureId != texture) continue;
      for (unsigned i = 0; i < cmd.ElemCount; ++i) {
        const ImDrawVert& v = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i]];
        if (colour && v.col != *colour) continue;
        if (v.pos.y >= below_y || v.pos.y < from_y) continue;
        box.add(v.pos);
      }
    }
  }
  return box;
}

ImTextureID as_texture(TextureId id) {
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id));
}

}  // namespace

TEST(FrameTest, FourRegionsFillTheWindowAtEveryScale) {
  struct Case {
    float scale;
    bool banner;
  };
  for (const Case c : {Case{1.0f, true}, Case{1.0f, false}, Case{2.0f, true}, Case{1.5f, false}}) {
    SCOPED_TRACE("scale " + std::to_string(c.scale) + (c.banner ? " with banner" : " without"));
    Gui gui(c.scale);
    InstallerApp app(c.banner ? std::optional<TextureId>(kLogo) : std::nullopt, kTotal);
    gui.window_frame(app);
    const FrameRegions r = gui.window_frame(app);
    const float s = c.scale;
    const float width = 560.0f * s;
    const float height = 470.0f * s;

    // The header band: its content plus 16 points above and below.
    const float content = c.banner ? expected::kBannerHeight * s : 36.0f * s;
    EXPECT_EQ(r.header.min.y, 0.0f);
    EXPECT_NEAR(r.header.height(), content + 32.0f * s, 0.5f);
    // The accent line right under it, 3 points.
    EXPECT_EQ(r.accent_line.min.y, r.header.max.y);
    EXPECT_NEAR(r.accent_line.height(), 3.0f * s, 0.5f);
    // The button bar at the bottom: at least the label's line plus 12 points
    // above and below.
    EXPECT_EQ(r.button_bar.max.y, height);
    EXPECT_GE(r.button_bar.height(), (expected::kTextSize + 24.0f) * s - 0.5f);
    // The central area takes the rest.
    EXPECT_EQ(r.central.min.y, r.accent_line.max.y);
    EXPECT_EQ(r.central.max.y, r.button_bar.min.y);
    EXPECT_GT(r.central.height(), 200.0f * s);
    for (const Region* region : {&r.header, &r.accent_line, &r.button_bar, &r.central}) {
      EXPECT_EQ(region->min.x, 0.0f);
      EXPECT_EQ(region->max.x, width);
      // Edges on whole pixels: fills meet without a blended row.
      EXPECT_EQ(region->min.y, std::floor(region->min.y));
      EXPECT_EQ(region->max.y, std::floor(region->max.y));
    }
  }
}

TEST(FrameTest, TheBannerIsCentredAtItsFixedSize) {
  for (const float s : {1.0f, 2.0f}) {
    SCOPED_TRACE(s);
    Gui gui(s);
    InstallerApp app(kLogo, kTotal);
    gui.window_frame(app);
    gui.window_frame(app);
    const Box banner = drawn_with(as_texture(kLogo));
    ASSERT_FALSE(banner.empty());
    EXPECT_NEAR(banner.x1 - banner.x0, 380.0f * s, 0.01f);
    EXPECT_NEAR(banner.y1 - banner.y0, 119.0667f * s, 0.01f);
    EXPECT_NEAR(banner.x0, (560.0f - 380.0f) / 2.0f * s, 0.5f);
    EXPECT_NEAR(banner.y0, 16.0f * s, 0.5f);
  }
}

TEST(FrameTest, WithoutTheBannerTheHeaderShowsTheNameInBlue) {
  Gui gui(1.0f);
  InstallerApp app(std::nullopt, kTotal);
  gui.window_frame(app);
  const FrameRegions r = gui.window_frame(app);
  // Blue above the accent line (which is blue too).
  const Box title = drawn_with(ImGui::GetIO().Fonts->TexID, expected::kAccent, r.header.max.y);
  ASSERT_FALSE(title.empty());
  // Inside the band's margins, centred, letters of a 36-point font.
  EXPECT_GE(title.y0, 16.0f);
  EXPECT_LE(title.y1, r.header.max.y - 16.0f);
  EXPECT_NEAR((title.x0 + title.x1) / 2.0f, 280.0f, 1.5f);
  EXPECT_GT(title.y1 - title.y0, 20.0f);
  EXPECT_EQ(look::fonts().title36->FontSize, 36.0f);
}

TEST(FrameTest, TheVersionLabelSitsAtTheLeftOfTheBar) {
  Gui gui(1.0f);
  InstallerApp app(kLogo, kTotal);
  gui.window_frame(app);
  const FrameRegions r = gui.window_frame(app);
  // The pages' secondary lines share the label's colour: only the bar counts.
  const Box label =
      drawn_with(ImGui::GetIO().Fonts->TexID, expected::kSecondaryText, 1e9f, r.button_bar.min.y);
  ASSERT_FALSE(label.empty());
  EXPECT_GE(label.x0, 23.0f);  // a glyph may reach a little left of its pen position
  EXPECT_LT(label.x0, 30.0f);
  EXPECT_GT(label.y0, r.button_bar.min.y + 12.0f);
  EXPECT_LT(label.y1, r.button_bar.max.y - 12.0f);
  // Centred vertically within a point or two (glyph boxes are not the line).
  EXPECT_NEAR((label.y0 + label.y1) / 2.0f, (r.button_bar.min.y + r.button_bar.max.y) / 2.0f, 2.0f);
}

TEST(FrameTest, FramesAskForMoreOnlyWhileSettlingOrInstalling) {
  Gui gui(1.0f);
  InstallerApp app(kLogo, kTotal);
  gui.window_frame(app);
  EXPECT_EQ(gui.repaint->at_once(), 1)
      << "the first frame measures the bands and asks for one more";
  gui.window_frame(app);
  gui.window_frame(app);
  EXPECT_EQ(gui.repaint->at_once(), 1) << "a settled window asks for nothing";
  EXPECT_TRUE(gui.repaint->delays().empty());

  app.stage = Installing{};
  gui.window_frame(app);
  ASSERT_EQ(gui.repaint->delays().size(), 1u);
  EXPECT_EQ(gui.repaint->delays()[0], std::chrono::milliseconds(50));

  ASSERT_TRUE(app.outcome->put(InstallSummary{420, 0}));
  gui.window_frame(app);
  EXPECT_TRUE(std::holds_alternative<Done>(app.stage)) << "the update takes the outcome";
  gui.window_frame(app);
  EXPECT_EQ(gui.repaint->delays().size(), 1u);
  EXPECT_EQ(gui.closes, 0);
}

namespace {

// WCAG 2.1 contrast ratio of two opaque colours, from their relative
// luminance.
double contrast(ImU32 a, ImU32 b) {
  auto luminance = [](ImU32 c) {
    auto channel = [](unsigned v) {
      const double s = v / 255.0;
      return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((c >> IM_COL32_R_SHIFT) & 0xFF) +
           0.7152 * channel((c >> IM_COL32_G_SHIFT) & 0xFF) +
           0.0722 * channel((c >> IM_COL32_B_SHIFT) & 0xFF);
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

TEST(FrameLookTest, TheControlsEdgeStandsOutFromWhatSurroundsIt) {
  Gui gui(1.0f);
  const ImU32 control_fill = ImGui::GetColorU32(ImGuiCol_FrameBg);
  ASSERT_EQ(control_fill, expected::kWhite) << "the light scheme's fields are white";
  EXPECT_LT(contrast(control_fill, expected::kCentralFill), 1.1) << "which alone cannot be seen";
  EXPECT_GE(contrast(expected::kControlBorder, expected::kCentralFill), 3.0);
  EXPECT_GE(contrast(expected::kControlBorder, control_fill), 3.0);
}

namespace {

// Where the last frame drew in `colour` below `from_y` and above `below_y`,
// whatever the texture.
Box drawn_in(ImU32 colour, float from_y, float below_y) {
  Box box;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
      if (v.col == colour && v.pos.y >= from_y && v.pos.y < below_y) box.add(v.pos);
    }
  }
  return box;
}

}  // namespace

TEST(FrameLookTest, TheFieldCheckboxesAndProgressBarHaveAnEdge) {
  // The one-pixel edge lies inside each control's frame: it spans the frame
  // (within the line's anti-aliased fringe) and moves nothing.
  constexpr float kFringe = 1.5f;
  const struct Case {
    const char* name;
    Stage stage;
    float left, right, height;  // of the edged controls, together
  } cases[] = {
      // The field: 394 wide, a frame as high as a line of text and its padding.
      {"folder page", ChooseFolder{}, 28.0f, 28.0f + 394.0f, 15.0f + 6.0f},
      {"progress page", Installing{}, 28.0f, 560.0f - 28.0f, 22.0f},
      // Two square boxes, one under the other.
      {"completion page", Done{{420, 0}}, 28.0f, 28.0f + 21.0f, 21.0f + 8.0f + 21.0f},
      {"failure page", Failed{{"refusé"}}, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gui gui(1.0f);
    InstallerApp app(kLogo, kTotal);
    app.stage = c.stage;
    app.progress->store(kTotal / 2);
    gui.window_frame(app);
    const FrameRegions r = gui.window_frame(app);
    const Box edge = drawn_in(expected::kControlBorder, r.central.min.y, r.central.max.y);
    if (c.height == 0.0f) {
      EXPECT_TRUE(edge.empty()) << "a page without such controls has no edge";
      continue;
    }
    ASSERT_FALSE(edge.empty());
    EXPECT_NEAR(edge.x0, c.left, kFringe);
    EXPECT_NEAR(edge.x1, c.right, kFringe);
    EXPECT_NEAR(edge.y1 - edge.y0, c.height, 2.0f * kFringe);
    EXPECT_TRUE(drawn_in(expected::kControlBorder, r.button_bar.min.y, r.button_bar.max.y).empty())
        << "the buttons keep the toolkit's look";
  }
}

TEST(FrameLookTest, LightSchemeSpacingAndFontsFollowTheScale) {
  for (const float s : {1.0f, 1.5f, 2.0f}) {
    SCOPED_TRACE(s);
    Gui gui(s);
    ImGuiStyle light;
    ImGui::StyleColorsLight(&light);
    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_EQ(style.Colors[ImGuiCol_WindowBg].x, light.Colors[ImGuiCol_WindowBg].x);
    EXPECT_EQ(style.Colors[ImGuiCol_Text].x, light.Colors[ImGuiCol_Text].x);
    EXPECT_EQ(style.ItemSpacing.x, std::floor(8.0f * s));
    EXPECT_EQ(style.ItemSpacing.y, std::floor(8.0f * s));
    EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
    // The window's own dialog keys take the place of the toolkit's keyboard
    // navigation, which reaches only text fields with Tab.
    EXPECT_FALSE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard);

    const look::Fonts& fonts = look::fonts();
    EXPECT_EQ(ImGui::GetIO().FontDefault, fonts.text);
    EXPECT_EQ(fonts.text->FontSize, expected::kTextSize * s);
    EXPECT_EQ(fonts.strong15->FontSize, 15.0f * s);
    EXPECT_EQ(fonts.strong16->FontSize, 16.0f * s);
    EXPECT_EQ(fonts.strong18->FontSize, 18.0f * s);
    EXPECT_EQ(fonts.title36->FontSize, 36.0f * s);

    ImGui::NewFrame();
    ImGui::Begin("essai");
    {
      look::ButtonPadding padding;
      EXPECT_EQ(style.FramePadding.x, 14.0f * s);
      EXPECT_EQ(style.FramePadding.y, 6.0f * s);
      const ImVec2 size = ButtonRow::button_size("Fermer");
      EXPECT_EQ(size.x, ImGui::CalcTextSize("Fermer").x + 28.0f * s);
      EXPECT_EQ(size.y, fonts.text->FontSize + 12.0f * s);
    }
    EXPECT_NE(style.FramePadding.x, 14.0f * s) << "only buttons get the button padding";
    ImGui::End();
    ImGui::EndFrame();
  }
}

TEST(FrameLookTest, TheFontsHaveEveryCharacterOfTheTexts) {
  Gui gui(1.0f);
  const look::Fonts& fonts = look::fonts();
  // é è à ç É « » … ’ ✔ œ and the replacement character for paths.
  const ImWchar needed[] = {0xE9,   0xE8,   0xE0,   0xE7,  0xC9,   0xAB, 0xBB,
                            0x2026, 0x2019, 0x2714, 0x153, 0xFFFD, 0xA0};
  for (ImFont* font : {fonts.text, fonts.strong15, fonts.strong16, fonts.strong18, fonts.title36}) {
    for (ImWchar c : needed) {
      EXPECT_NE(font->FindGlyphNoFallback(c), nullptr)
          << "U+" << std::hex << c << " at " << font->FontSize;
    }
  }
}

TEST(ButtonRowTest, ItemsGoFromTheRightEdgeLeftwardsCentredInTheRow) {
  Gui gui(1.0f);
  ImGui::NewFrame();
  ImGui::Begin("essai");
  ButtonRow area(500.0f, 100.0f, 30.0f, 8.0f);
  area.place(ImVec2(110.0f, 30.0f));
  EXPECT_EQ(ImGui::GetCursorScreenPos().x, 390.0f);
  EXPECT_EQ(ImGui::GetCursorScreenPos().y, 100.0f);
  area.place(ImVec2(80.0f, 26.0f));
  EXPECT_EQ(ImGui::GetCursorScreenPos().x, 302.0f);  // 390 - 8 - 80
  EXPECT_EQ(ImGui::GetCursorScreenPos().y, 102.0f);  // (30 - 26) / 2 below the top
  EXPECT_EQ(area.tallest(), 30.0f);
  EXPECT_EQ(area.left(), 302.0f);

  const ImVec2 primary = ButtonRow::button_size("OK", ImVec2(110.0f, 30.0f));
  EXPECT_EQ(primary.x, 110.0f);
  EXPECT_EQ(primary.y, 30.0f);
  ImGui::End();
  ImGui::EndFrame();
}
