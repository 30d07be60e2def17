#include "window/ui/look.h"

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/fonts.h"
#include "window/text_and_pictures/embedded_assets.h"
#include "window/text_and_pictures/font_fallback.h"
#include "window/text_and_pictures/glyph_coverage.h"

static_assert(std::is_same_v<ImWchar, std::uint16_t>, "glyph ranges are 16-bit code points");

namespace look {
namespace {

float g_scale = 1.0f;
Fonts g_fonts;
GlyphCoverage g_coverage;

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
