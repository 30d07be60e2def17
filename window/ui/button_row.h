// A row that fills from its right edge towards the left: the first item sits
// at the right edge, each further one to the left of the previous, separated
// by the item spacing, every item centred vertically in the row. The button
// bar hands one to the stage's buttons.
#pragma once

#include "imgui.h"

namespace korvel {

class ButtonRow {
 public:
  // `right` and `top` in screen pixels; `row_height` is the row's height and
  // `spacing` the gap between items, both in pixels.
  ButtonRow(float right, float top, float row_height, float spacing);

  // Moves the toolkit's cursor to where the next item of `size` goes; call
  // it right before drawing that item with that size.
  void place(ImVec2 size);

  // The size of a button with `label` and the button padding, at least
  // `minimum` (pixels), for place() and the button itself.
  static ImVec2 button_size(const char* label, ImVec2 minimum = ImVec2(0, 0));

  // The tallest item placed so far: the row's content height.
  float tallest() const { return tallest_; }

  // The left edge of the last item placed (the right edge when empty).
  float left() const { return next_right_ + (placed_ ? spacing_ : 0.0f); }

 private:
  float next_right_;
  float top_;
  float row_height_;
  float spacing_;
  float tallest_ = 0.0f;
  bool placed_ = false;
};

}  // namespace korvel
