// The window's widgets. Each draws one control and, in the same call,
// records it in the frame's PageControls, from which the focus order and the
// screen reader's tree come, so that they cannot drift from what is drawn. A
// focused widget shows a ring; a press on it gives it the focus; a press too
// soon after a page change does not activate it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/repaint.h"
#include "imgui.h"
#include "window/state/controls.h"
#include "window/state/page_controls.h"
#include "window/text_and_pictures/line_breaks.h"
#include "window/ui/frame_context.h"

namespace korvel {

namespace widgets {

// The last item's rectangle, as the record keeps it.
Rect item_rect();

// The lines of `text` in the current font, at most `width` pixels wide:
// French signs stay with the word beside them, and a folder path wider than
// a line breaks after a separator (line_breaks.h).
std::vector<line_breaks::Line> text_lines(std::string_view text, float width);

// Draws `lines` of `text` one under the other in the current font and text
// colour, as one item as high as the lines.
void draw_lines(std::string_view text, std::span<const line_breaks::Line> lines);

// A text that wraps at the area's right edge (unless `wrap` is false), in
// `font` (none: the default) and `colour` (none: the theme's text colour).
// Line breaks in `text` start new lines; nothing in it is read as a format.
// Recorded as static text, whole.
void label(FrameContext& frame, const std::string& text, ImFont* font = nullptr,
           std::optional<ImU32> colour = std::nullopt, bool wrap = true);

// A push button of `size` (pixels) showing `text`, recorded with `action`.
// A disabled one is drawn faded and never activates. `ring` is the colour
// of its focus ring, which must stand out on its fill. True in the frame in
// which the pointer activates it (the keyboard's presses go through
// PageControls::key); the caller then carries out `action`.
bool button(FrameContext& frame, const char* text, ImVec2 size, Command action, bool enabled,
            bool is_default, ImU32 ring);

// A box with `text`, ticked when `value` is; activating it carries out
// `toggle`, which changes `value`.
void checkbox(FrameContext& frame, const std::string& text, const bool& value, Command toggle);

// A single-line field `width` pixels wide bound to `text`, which grows as
// the user types. `name` is what a screen reader calls it (the heading
// above it). With the focus it has the keyboard: a focus that came by the
// keyboard or with the page selects the whole text. Escape is the page's
// (it cancels), and never reverts what was typed.
void text_field(FrameContext& frame, const char* id, const std::string& name, std::string& text,
                float width);

// A bar `height` pixels high across the area, filled to `fraction` with
// `colour`, showing `text`; recorded as a progress bar named `name` whose
// value is `text`.
void progress_bar(FrameContext& frame, const std::string& name, float fraction,
                  const std::string& text, float height, ImU32 colour);

// Records the item just drawn, a picture, as a graphic named `name`.
void graphic(FrameContext& frame, const std::string& name);

}  // namespace widgets

}  // namespace korvel
