#include "window/ui/buttons.h"

#include "window/ui/look.h"

namespace {

// `colour` moved towards `towards` by `amount` (0 to 1), opaque.
ImU32 mix(ImU32 colour, ImU32 towards, float amount) {
  const ImVec4 a = ImGui::ColorConvertU32ToFloat4(colour);
  const ImVec4 b = ImGui::ColorConvertU32ToFloat4(towards);
  return ImGui::ColorConvertFloat4ToU32(ImVec4(
      a.x + (b.x - a.x) * amount, a.y + (b.y - a.y) * amount, a.z + (b.z - a.z) * amount, 1.0f));
}

constexpr ImU32 kWhite = look::rgb(0xFFFFFF);
constexpr ImU32 kBlack = look::rgb(0x000000);

}  // namespace

bool primary_button(FrameContext& frame, ButtonRow& area, const StageButton& button) {
  const ImVec2 size = ButtonRow::button_size(button.label, look::pt(kPrimaryButtonMinimum));
  area.place(size);
  look::ButtonPadding padding;
  // The toolkit's own hover and press colours are a translucent light blue,
  // under which the white label would not read: the accent gets lighter
  // under the pointer and darker while pressed instead.
  ImGui::PushStyleColor(ImGuiCol_Button, look::kAccent);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, mix(look::kAccent, kWhite, 0.15f));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, mix(look::kAccent, kBlack, 0.2f));
  ImGui::PushStyleColor(ImGuiCol_Text, kWhite);
  // White, the one colour that stands out on the accent fill.
  const bool pressed =
      widgets::button(frame, button.label, size, button.command, button.enabled, true, kWhite);
  ImGui::PopStyleColor(4);
  return pressed;
}

bool plain_button(FrameContext& frame, ButtonRow& area, const StageButton& button) {
  const ImVec2 size = ButtonRow::button_size(button.label);
  area.place(size);
  look::ButtonPadding padding;
  return widgets::button(frame, button.label, size, button.command, button.enabled, false,
                         look::kAccent);
}

void draw_stage_buttons(FrameContext& frame, ButtonRow& area) {
  // The buttons are those of the stage at the start of the frame; what one of
  // them changes shows in the page below and in the next frame's bar.
  for (const StageButton& button : stage_buttons(frame.app)) {
    const bool activated = button.look == ButtonLook::kPrimary ? primary_button(frame, area, button)
                                                               : plain_button(frame, area, button);
    if (activated) frame.perform(button.command);
  }
}
