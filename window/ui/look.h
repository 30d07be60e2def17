// The window's look in the GUI toolkit: the light scheme, widget spacing,
// button padding, the palette and the fonts, all at the display's scale.
// Sizes in the drawing code are written in points and go through pt().
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "imgui.h"

namespace look {

// An opaque colour written as 0xRRGGBB, in the toolkit's packing.
constexpr ImU32 rgb(std::uint32_t hex) {
  return IM_COL32((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF, 0xFF);
}

// The palette.
inline constexpr ImU32 kAccent = rgb(0x1D4ED8);         // accent line, primary buttons, notes
inline constexpr ImU32 kSecondaryText = rgb(0x555F6D);  // version label, secondary lines
inline constexpr ImU32 kWarning = rgb(0xB45309);
inline constexpr ImU32 kSuccess = rgb(0x15803D);
inline constexpr ImU32 kFailure = rgb(0xB91C1C);
inline constexpr ImU32 kNoteText = rgb(0x282828);
inline constexpr ImU32 kHeaderFill = rgb(0xFFFFFF);
inline constexpr ImU32 kButtonBarFill = rgb(0xF4F4F4);
inline constexpr ImU32 kCentralFill = rgb(0xFAFAFA);
// The edge of the folder field, the checkboxes and the progress bar: more
// than 4 to 1 against the central area's fill and the controls' white fill,
// so that a user sees where they are (3 to 1 is the least for controls).
inline constexpr ImU32 kControlBorder = rgb(0x7A7A7A);

// Text sizes in points. Body text uses kDefaultTextSize: the toolkit's own
// 13-pixel font reads small beside the native controls of the system.
inline constexpr float kDefaultTextSize = 15.0f;

// Spacing between consecutive widgets, and the space between a button's
// caption and its edge, in points.
inline const ImVec2 kItemSpacing{8.0f, 8.0f};
inline const ImVec2 kButtonPadding{14.0f, 6.0f};

// The fonts, built for the current scale. Every text of the window is
// DejaVu Sans, which has the accented letters, « », … and ✔. The text font
// also draws the texts that come from outside the program (folders, system
// messages): any letter of them that DejaVu Sans lacks (Chinese, Japanese,
// Korean, Thai, ...) comes from the system's fonts.
struct Fonts {
  ImFont* text = nullptr;      // regular, kDefaultTextSize: the default font
  ImFont* strong15 = nullptr;  // bold, 15 points
  ImFont* strong16 = nullptr;  // bold, 16 points
  ImFont* strong18 = nullptr;  // bold, 18 points
  ImFont* title36 = nullptr;   // regular, 36 points
};

// Sets up the current GUI context for `scale` (the display's scale factor,
// 1 at 96 dpi): light scheme, spacing, fonts (rebuilt into the font atlas;
// the renderer must upload the atlas again), no settings file, and none of
// the toolkit's own keyboard navigation. Called once at creation and again
// when the scale changes, between frames.
void apply(float scale);

// Makes the text font hold every letter of `texts` (UTF-8) that it can find,
// in DejaVu Sans or in the system's fonts. True when that rebuilt the font
// atlas: the renderer must then upload the atlas again, and the next frame
// shows the new letters. Call between frames, after the frame's drawing
// (the texts change while it runs); cheap when nothing is new.
bool cover(std::span<const std::string_view> texts);

// The scale and fonts that apply() set up last.
float scale();
const Fonts& fonts();

// Points to pixels at the current scale.
inline float pt(float points) { return points * scale(); }
inline ImVec2 pt(ImVec2 points) { return ImVec2(pt(points.x), pt(points.y)); }

// The field, checkboxes and progress bar drawn while one of these lives get
// a one-pixel edge in kControlBorder, inside their frame: their size and
// place do not change. Buttons keep the toolkit's look.
class ControlBorder {
 public:
  ControlBorder();
  ~ControlBorder();
  ControlBorder(const ControlBorder&) = delete;
  ControlBorder& operator=(const ControlBorder&) = delete;
};

// Buttons get the button padding while one of these lives; other framed
// widgets (text fields, checkboxes) keep the toolkit's own padding.
class ButtonPadding {
 public:
  ButtonPadding();
  ~ButtonPadding();
  ButtonPadding(const ButtonPadding&) = delete;
  ButtonPadding& operator=(const ButtonPadding&) = delete;
};

}  // namespace look
