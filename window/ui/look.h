// The window's look in the GUI toolkit: the light scheme, widget spacing,
// button padding, the palette and the fonts, all at the display's scale.
// Sizes in the drawing code are written in points and go through pt().
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "imgui.h"

namespace korvel {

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

// The system's colour pairs that a window uses in high contrast, as 0xRRGGBB
// (GetSysColor's COLOR_WINDOW, COLOR_WINDOWTEXT, and so on).
struct SystemColours {
  std::uint32_t window = 0;
  std::uint32_t window_text = 0;
  std::uint32_t button_face = 0;
  std::uint32_t button_text = 0;
  std::uint32_t highlight = 0;
  std::uint32_t highlight_text = 0;
  std::uint32_t hot_light = 0;
  std::uint32_t gray_text = 0;
};

// The colours each part of the window is drawn in: the palette above, or in
// high contrast the system's pairs, all of them and nothing else.
struct Palette {
  ImU32 header_fill, accent_line, button_bar_fill, central_fill;
  ImU32 bar_text;          // the version label
  ImU32 secondary_text;    // the folder lines, the space and prerequisites lines
  ImU32 success, failure;  // the completion and failure headings
  ImU32 title;             // "KORVEL" in place of the banner
  // A note box: its fill (at kNoteFillAlpha out of 255), its bar, its text.
  ImU32 warning_note, information_note, note_text;
  int note_fill_alpha;
  bool note_edge;  // a one-pixel edge in note_text around the box
  ImU32 control_border;
  // The primary buttons: fill under rest, the pointer and a press; label;
  // focus ring. The plain buttons' ring. The ring of the field and boxes.
  ImU32 primary_fill, primary_hovered, primary_pressed, primary_text, primary_ring;
  ImU32 plain_ring, field_ring;
  ImU32 progress_fill;
  // High contrast only: the percentage where it lies over the bar's fill, a
  // disabled button's label, the buttons' labels.
  std::optional<ImU32> progress_text_on_fill, disabled_text, button_text;
  // High contrast only: the width of a primary button's edge, which marks
  // it where no fill does; the plain buttons' is one pixel.
  float primary_edge;
};

// The palette when high contrast is off: the colours above.
Palette light_palette();

// The palette in high contrast with the system's colours `c`: every region,
// text, note, button, box, the progress bar, the focus rings and the accent
// line in the system's pairs.
Palette high_contrast_palette(const SystemColours& c);

// The palette in use.
const Palette& palette();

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
// when the scale changes, between frames. Keeps the colours set_colours()
// chose.
void apply(float scale);

// Draws the window in high contrast with `contrast`'s colours, or (none) in
// its own palette: the palette and the toolkit's colours. Called when the
// system's colours or its high-contrast setting change, between frames.
void set_colours(const std::optional<SystemColours>& contrast);

// Whether the window is drawn in high contrast.
bool high_contrast();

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

}  // namespace korvel
