#include "window/look.h"

#include "window/embedded_assets.h"

namespace look {
namespace {

float g_scale = 1.0f;
Fonts g_fonts;

// The characters the window's texts and the paths a user types can hold:
// Latin-1 and Latin Extended-A (French, including œ), general punctuation
// (’ – — … « » ‹ ›, narrow no-break space), €, ™, ✔, and U+FFFD, which
// stands for whatever a path held that is not text.
const ImWchar kGlyphRanges[] = {
    0x0020, 0x00FF,  // Basic Latin, Latin-1
    0x0100, 0x017F,  // Latin Extended-A
    0x2010, 0x203A,  // dashes, quotes, ellipsis, per mille, single guillemets
    0x20AC, 0x20AC,  // €
    0x2122, 0x2122,  // ™
    0x2714, 0x2714,  // ✔
    0xFFFD, 0xFFFD,  // replacement character
    0,
};

ImFont* add_font(std::span<const std::uint8_t> ttf, float points, float scale) {
  ImFontConfig config;
  // The data lives in the program's read-only memory.
  config.FontDataOwnedByAtlas = false;
  config.OversampleH = 2;
  config.OversampleV = 1;
  return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(ttf.data()),
                                                    static_cast<int>(ttf.size()), points * scale,
                                                    &config, kGlyphRanges);
}

}  // namespace

void apply(float scale) {
  g_scale = scale;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // The window answers the keys as a dialog does (window/page_controls.h),
  // in place of the toolkit's own keyboard navigation.
  io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
  // A blinking caret would need frames while the window is otherwise idle.
  io.ConfigInputTextCursorBlink = false;

  // Light whatever the system's setting; start from the defaults each time so
  // that a new scale does not compound the previous one.
  ImGuiStyle style;
  ImGui::StyleColorsLight(&style);
  style.ItemSpacing = kItemSpacing;
  style.ScaleAllSizes(scale);
  ImGui::GetStyle() = style;

  io.Fonts->Clear();
  const auto regular = embedded_assets::font_regular();
  const auto bold = embedded_assets::font_bold();
  g_fonts.text = add_font(regular, kDefaultTextSize, scale);
  g_fonts.strong15 = add_font(bold, 15.0f, scale);
  g_fonts.strong16 = add_font(bold, 16.0f, scale);
  g_fonts.strong18 = add_font(bold, 18.0f, scale);
  g_fonts.title36 = add_font(regular, 36.0f, scale);
  io.FontDefault = g_fonts.text;
  io.Fonts->Build();
}

float scale() { return g_scale; }

const Fonts& fonts() { return g_fonts; }

ControlBorder::ControlBorder() {
  // One pixel at every scale, as the system draws the edges of its own
  // fields and boxes.
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_Border, kControlBorder);
}

ControlBorder::~ControlBorder() {
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
}

ButtonPadding::ButtonPadding() {
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, pt(kButtonPadding));
}

ButtonPadding::~ButtonPadding() { ImGui::PopStyleVar(); }

}  // namespace look
