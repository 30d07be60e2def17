#include "window/ui/look.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/fonts.h"
#include "window/text_and_pictures/embedded_assets.h"
#include "window/text_and_pictures/font_fallback.h"
#include "window/text_and_pictures/glyph_coverage.h"

namespace korvel {

static_assert(std::is_same_v<ImWchar, std::uint16_t>, "glyph ranges are 16-bit code points");

namespace look {
namespace {

float g_scale = 1.0f;
Fonts g_fonts;
GlyphCoverage g_coverage;
std::optional<SystemColours> g_contrast;
Palette g_palette = light_palette();

// `colour` moved towards `towards` by `amount` (0 to 1), opaque.
ImU32 mix(ImU32 colour, ImU32 towards, float amount) {
  const ImVec4 a = ImGui::ColorConvertU32ToFloat4(colour);
  const ImVec4 b = ImGui::ColorConvertU32ToFloat4(towards);
  return ImGui::ColorConvertFloat4ToU32(ImVec4(
      a.x + (b.x - a.x) * amount, a.y + (b.y - a.y) * amount, a.z + (b.z - a.z) * amount, 1.0f));
}

// WCAG 2.1's relative luminance and contrast ratio of two opaque colours.
float luminance(ImU32 colour) {
  const auto channel = [](float v) {
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  const ImVec4 c = ImGui::ColorConvertU32ToFloat4(colour);
  return 0.2126f * channel(c.x) + 0.7152f * channel(c.y) + 0.0722f * channel(c.z);
}
float contrast(ImU32 a, ImU32 b) {
  const float la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// The field's selection in high contrast: the highlight colour, as strong
// over the window colour as the window text drawn on it allows (4.5 to 1,
// the least for text), since the toolkit draws a selected text in the
// field's own text colour.
ImVec4 selection(const SystemColours& c) {
  const ImU32 window = rgb(c.window), text = rgb(c.window_text), highlight = rgb(c.highlight);
  float alpha = 0.6f;
  while (alpha > 0.15f && contrast(text, mix(window, highlight, alpha)) < 4.5f) alpha -= 0.05f;
  ImVec4 colour = ImGui::ColorConvertU32ToFloat4(highlight);
  colour.w = alpha;
  return colour;
}

// The toolkit's colours: its light scheme, or the system's pairs.
void style_colours(ImGuiStyle& style) {
  ImGuiStyle light;
  ImGui::StyleColorsLight(&light);
  std::copy(std::begin(light.Colors), std::end(light.Colors), std::begin(style.Colors));
  style.DisabledAlpha = light.DisabledAlpha;
  if (!g_contrast) return;
  const SystemColours& c = *g_contrast;
  const auto set = [&](ImGuiCol which, std::uint32_t hex) {
    style.Colors[which] = ImGui::ColorConvertU32ToFloat4(rgb(hex));
  };
  for (ImGuiCol col : {ImGuiCol_WindowBg, ImGuiCol_ChildBg, ImGuiCol_PopupBg, ImGuiCol_FrameBg,
                       ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive, ImGuiCol_ScrollbarBg}) {
    set(col, c.window);
  }
  for (ImGuiCol col : {ImGuiCol_Text, ImGuiCol_Border, ImGuiCol_CheckMark, ImGuiCol_Separator,
                       ImGuiCol_ScrollbarGrab, ImGuiCol_NavHighlight}) {
    set(col, c.window_text);
  }
  for (ImGuiCol col : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive}) {
    set(col, c.button_face);
  }
  set(ImGuiCol_TextDisabled, c.gray_text);
  set(ImGuiCol_PlotHistogram, c.highlight);
  style.Colors[ImGuiCol_TextSelectedBg] = selection(c);
  style.Colors[ImGuiCol_BorderShadow] = ImVec4(0.0f, 0.0f, 0.0f, 0.0f);
  // A disabled button says so with the system's grey text, not by fading
  // its pair's contrast away.
  style.DisabledAlpha = 1.0f;
}

FontFallback& system_fonts() {
  static FontFallback fallback([](std::string_view file_name) -> std::optional<FontBytes> {
    std::optional<platform::MappedFile> file = platform::open_system_font(file_name);
    if (!file) return std::nullopt;
    auto owner = std::make_shared<const platform::MappedFile>(std::move(*file));
    return FontBytes{owner->bytes(), owner};
  });
  return fallback;
}

ImFont* add_font(std::span<const std::uint8_t> ttf, float pixels, const ImWchar* ranges,
                 ImFont* merge_into = nullptr) {
  ImFontConfig config;
  // The data lives in the program's read-only memory or in a mapped system
  // font file. The toolkit copies data it does not own (megabytes for a
  // Chinese font, all read from disk); marked as its own, it reads it in
  // place, and build_fonts() takes it back before the atlas could free it.
  config.FontDataOwnedByAtlas = true;
  config.OversampleH = 2;
  config.OversampleV = 1;
  if (merge_into != nullptr) {
    config.MergeMode = true;
    config.DstFont = merge_into;
    // Chinese characters and the like are dense: horizontal oversampling
    // would double their room in the atlas for little gain.
    config.OversampleH = 1;
  }
  return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(
      const_cast<std::uint8_t*>(ttf.data()), static_cast<int>(ttf.size()), pixels, &config, ranges);
}

// Builds the fonts into the atlas for `scale`: the base ranges in every font,
// and in the text font, which draws every text that comes from outside the
// program, the extra letters of g_coverage too, from DejaVu Sans when it has
// them and from the system's fonts otherwise.
void build_fonts(float scale, bool with_extras) {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  atlas.Clear();
  const auto regular = embedded_assets::font_regular();
  const auto bold = embedded_assets::font_bold();

  std::vector<char32_t> own;
  std::vector<char32_t> missing;
  if (with_extras) {
    static const std::optional<TrueTypeFace> embedded = TrueTypeFace::open(regular);
    for (char32_t c : g_coverage.extras()) {
      (embedded && embedded->has_glyph(c) ? own : missing).push_back(c);
    }
  }
  // The ranges and the mapped files must outlive Build().
  static const std::vector<std::uint16_t> base = glyph_ranges(true, {});
  const std::vector<std::uint16_t> text_ranges = glyph_ranges(true, own);
  const std::vector<FallbackFont> fallback =
      missing.empty() ? std::vector<FallbackFont>{} : system_fonts().fonts_for(missing);
  std::vector<std::vector<std::uint16_t>> fallback_ranges;
  for (const FallbackFont& font : fallback) {
    fallback_ranges.push_back(glyph_ranges(false, font.code_points));
  }

  g_fonts.text = add_font(regular, kDefaultTextSize * scale, text_ranges.data());
  for (std::size_t i = 0; i < fallback.size(); ++i) {
    add_font(fallback[i].data.bytes, kDefaultTextSize * scale, fallback_ranges[i].data(),
             g_fonts.text);
  }
  g_fonts.strong15 = add_font(bold, 15.0f * scale, base.data());
  g_fonts.strong16 = add_font(bold, 16.0f * scale, base.data());
  g_fonts.strong18 = add_font(bold, 18.0f * scale, base.data());
  g_fonts.title36 = add_font(regular, 36.0f * scale, base.data());
  ImGui::GetIO().FontDefault = g_fonts.text;
  const bool built = atlas.Build();
  // The font data is not the atlas's to free, and the mapped files go now.
  for (ImFontConfig& config : atlas.ConfigData) config.FontData = nullptr;
  atlas.ClearInputData();
  // Builds only fail on font data the reader rejects, which the system's
  // files were checked against; should one still fail, the window keeps its
  // own letters.
  if (!built && with_extras) build_fonts(scale, false);
}

}  // namespace

Palette light_palette() {
  constexpr ImU32 kWhite = rgb(0xFFFFFF);
  constexpr ImU32 kBlack = rgb(0x000000);
  Palette p{};
  p.header_fill = kHeaderFill;
  p.accent_line = kAccent;
  p.button_bar_fill = kButtonBarFill;
  p.central_fill = kCentralFill;
  p.bar_text = kSecondaryText;
  p.secondary_text = kSecondaryText;
  p.success = kSuccess;
  p.failure = kFailure;
  p.title = kAccent;
  p.warning_note = kWarning;
  p.information_note = kAccent;
  p.note_text = kNoteText;
  p.note_fill_alpha = 20;
  p.note_edge = false;
  p.control_border = kControlBorder;
  // The toolkit's own hover and press colours are a translucent light blue,
  // under which the white label would not read: the accent gets lighter
  // under the pointer and darker while pressed instead.
  p.primary_fill = kAccent;
  p.primary_hovered = mix(kAccent, kWhite, 0.15f);
  p.primary_pressed = mix(kAccent, kBlack, 0.2f);
  p.primary_text = kWhite;
  // White, the one colour that stands out on the accent fill.
  p.primary_ring = kWhite;
  p.plain_ring = kAccent;
  p.field_ring = kAccent;
  p.progress_fill = kAccent;
  p.primary_edge = 0.0f;
  return p;
}

Palette high_contrast_palette(const SystemColours& c) {
  const ImU32 window = rgb(c.window), text = rgb(c.window_text);
  const ImU32 face = rgb(c.button_face), face_text = rgb(c.button_text);
  const ImU32 hot = rgb(c.hot_light);
  Palette p{};
  p.header_fill = window;
  p.accent_line = hot;
  p.button_bar_fill = face;
  p.central_fill = window;
  p.bar_text = face_text;
  p.secondary_text = text;
  p.success = text;
  p.failure = text;
  p.title = text;
  p.warning_note = hot;
  p.information_note = hot;
  p.note_text = text;
  p.note_fill_alpha = 0;
  p.note_edge = true;
  p.control_border = text;
  // Buttons keep their pair in every state: a fill that changed under the
  // pointer would change the contrast of the label.
  p.primary_fill = face;
  p.primary_hovered = face;
  p.primary_pressed = face;
  p.primary_text = face_text;
  p.primary_ring = face_text;
  p.plain_ring = face_text;
  p.field_ring = text;
  p.progress_fill = rgb(c.highlight);
  p.progress_text_on_fill = rgb(c.highlight_text);
  p.disabled_text = rgb(c.gray_text);
  p.button_text = face_text;
  p.primary_edge = 2.0f;
  return p;
}

const Palette& palette() { return g_palette; }

bool high_contrast() { return g_contrast.has_value(); }

void set_colours(const std::optional<SystemColours>& contrast) {
  g_contrast = contrast;
  g_palette = contrast ? high_contrast_palette(*contrast) : light_palette();
  style_colours(ImGui::GetStyle());
}

void apply(float scale) {
  g_scale = scale;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // The window answers the keys as a dialog does (window/state/page_controls.h),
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
  style_colours(style);
  ImGui::GetStyle() = style;

  build_fonts(scale, true);
}

bool cover(std::span<const std::string_view> texts) {
  if (!g_coverage.take(texts)) return false;
  build_fonts(g_scale, true);
  return true;
}

float scale() { return g_scale; }

const Fonts& fonts() { return g_fonts; }

ControlBorder::ControlBorder() {
  // One pixel at every scale, as the system draws the edges of its own
  // fields and boxes.
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_Border, g_palette.control_border);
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

}  // namespace korvel
