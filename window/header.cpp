#include "window/header.h"

#include <cstdint>

#include "imgui.h"
#include "window/look.h"

namespace {

// Moves the cursor so that an item `width` wide is centred in the content
// width of the current region.
void centre_next_item(float width) {
  const float available = ImGui::GetContentRegionAvail().x;
  if (available > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (available - width) * 0.5f);
}

}  // namespace

void draw_header(const InstallerApp& app) {
  if (app.logo) {
    const ImVec2 size = look::pt(ImVec2(kBannerWidth, kBannerHeight));
    centre_next_item(size.x);
    const auto texture = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(*app.logo));
    ImGui::Image(texture, size);
    return;
  }
  static constexpr const char* kFallbackTitle = "KORVEL";
  ImGui::PushFont(look::fonts().title36);
  ImGui::PushStyleColor(ImGuiCol_Text, look::kAccent);
  centre_next_item(ImGui::CalcTextSize(kFallbackTitle).x);
  ImGui::TextUnformatted(kFallbackTitle);
  ImGui::PopStyleColor();
  ImGui::PopFont();
}
