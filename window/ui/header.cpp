#include "window/ui/header.h"

#include <cstdint>

#include "engine/product.h"
#include "engine/window_texts.h"
#include "imgui.h"
#include "window/ui/look.h"
#include "window/ui/widgets.h"

namespace korvel {

namespace {

// Moves the cursor so that an item `width` wide is centred in the content
// width of the current region.
void centre_next_item(float width) {
  const float available = ImGui::GetContentRegionAvail().x;
  if (available > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (available - width) * 0.5f);
}

}  // namespace

void draw_header(FrameContext& frame) {
  const InstallerApp& app = frame.app;
  // In high contrast the banner's own colours would stand among the
  // system's: the name takes its place, and a screen reader hears it as the
  // banner, as before.
  const bool banner = app.logo && !look::high_contrast();
  if (banner) {
    const ImVec2 size = look::pt(ImVec2(kBannerWidth, kBannerHeight));
    centre_next_item(size.x);
    const auto texture = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(*app.logo));
    ImGui::Image(texture, size);
    // The banner shows the product's name and family.
    widgets::graphic(frame, product::kNameWithFamily);
    return;
  }
  const char* const kFallbackTitle = window_texts::kHeaderName;
  ImGui::PushFont(look::fonts().title36);
  centre_next_item(ImGui::CalcTextSize(kFallbackTitle).x);
  ImGui::PopFont();
  if (!app.logo) {
    widgets::label(frame, kFallbackTitle, look::fonts().title36, look::palette().title, false);
    return;
  }
  ImGui::PushFont(look::fonts().title36);
  ImGui::PushStyleColor(ImGuiCol_Text, look::palette().title);
  ImGui::TextUnformatted(kFallbackTitle);
  ImGui::PopStyleColor();
  ImGui::PopFont();
  widgets::graphic(frame, product::kNameWithFamily);
}

}  // namespace korvel
