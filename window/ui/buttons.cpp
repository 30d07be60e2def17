#include "window/ui/buttons.h"

#include "window/ui/look.h"

namespace korvel {

bool primary_button(FrameContext& frame, ButtonRow& area, const StageButton& button) {
  const ImVec2 size = ButtonRow::button_size(button.label, look::pt(kPrimaryButtonMinimum));
  area.place(size);
  look::ButtonPadding padding;
  const look::Palette& colours = look::palette();
  ImGui::PushStyleColor(ImGuiCol_Button, colours.primary_fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, colours.primary_hovered);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, colours.primary_pressed);
  ImGui::PushStyleColor(ImGuiCol_Text, colours.primary_text);
  const bool pressed = widgets::button(frame, button.label, size, button.command, button.enabled,
                                       true, colours.primary_ring);
  ImGui::PopStyleColor(4);
  return pressed;
}

bool plain_button(FrameContext& frame, ButtonRow& area, const StageButton& button) {
  const ImVec2 size = ButtonRow::button_size(button.label);
  area.place(size);
  look::ButtonPadding padding;
  return widgets::button(frame, button.label, size, button.command, button.enabled, false,
                         look::palette().plain_ring);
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

}  // namespace korvel
