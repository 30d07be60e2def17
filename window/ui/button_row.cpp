#include "window/ui/button_row.h"

#include <cmath>

#include "window/ui/look.h"

namespace korvel {

ButtonRow::ButtonRow(float right, float top, float row_height, float spacing)
    : next_right_(right), top_(top), row_height_(row_height), spacing_(spacing) {}

void ButtonRow::place(ImVec2 size) {
  const float x = next_right_ - size.x;
  const float y = top_ + (row_height_ - size.y) * 0.5f;
  ImGui::SetCursorScreenPos(ImVec2(std::floor(x), std::floor(y)));
  next_right_ = x - spacing_;
  if (size.y > tallest_) tallest_ = size.y;
  placed_ = true;
}

ImVec2 ButtonRow::button_size(const char* label, ImVec2 minimum) {
  const ImVec2 text = ImGui::CalcTextSize(label, nullptr, true);
  const ImVec2 padding = look::pt(look::kButtonPadding);
  ImVec2 size(text.x + padding.x * 2.0f, text.y + padding.y * 2.0f);
  if (size.x < minimum.x) size.x = minimum.x;
  if (size.y < minimum.y) size.y = minimum.y;
  return size;
}

}  // namespace korvel
