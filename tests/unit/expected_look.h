// What the window must look like, written here by hand for the tests: its
// size, the palette and the sizes its layout is built from. None of these is
// taken from the window's own headers, so that a wrong value there fails the
// tests instead of moving them along.
#pragma once

#include "imgui.h"

namespace expected {

// Inner size of the window in points.
inline constexpr float kWidth = 560.0f;
inline constexpr float kHeight = 470.0f;

// The header's banner: the 900 x 282 artwork drawn 380 points wide.
inline constexpr float kBannerWidth = 380.0f;
inline constexpr float kBannerHeight = 380.0f * 282.0f / 900.0f;  // 119.0667

// Body text, in points: the toolkit's own 13-pixel font reads small beside
// the system's native controls, so the window draws its texts at 15.
inline constexpr float kTextSize = 15.0f;

// The least size of a primary button, in points.
inline const ImVec2 kPrimaryButton{110.0f, 30.0f};

// The palette, opaque, in the toolkit's packing.
inline constexpr ImU32 kAccent = IM_COL32(0x1D, 0x4E, 0xD8, 0xFF);
inline constexpr ImU32 kSecondaryText = IM_COL32(0x55, 0x5F, 0x6D, 0xFF);
inline constexpr ImU32 kWarning = IM_COL32(0xB4, 0x53, 0x09, 0xFF);
inline constexpr ImU32 kSuccess = IM_COL32(0x15, 0x80, 0x3D, 0xFF);
inline constexpr ImU32 kFailure = IM_COL32(0xB9, 0x1C, 0x1C, 0xFF);
inline constexpr ImU32 kNoteText = IM_COL32(0x28, 0x28, 0x28, 0xFF);
inline constexpr ImU32 kHeaderFill = IM_COL32(0xFF, 0xFF, 0xFF, 0xFF);
inline constexpr ImU32 kButtonBarFill = IM_COL32(0xF4, 0xF4, 0xF4, 0xFF);
inline constexpr ImU32 kCentralFill = IM_COL32(0xFA, 0xFA, 0xFA, 0xFF);
inline constexpr ImU32 kWhite = IM_COL32(0xFF, 0xFF, 0xFF, 0xFF);
// The edge of the folder field, the checkboxes and the progress bar.
inline constexpr ImU32 kControlBorder = IM_COL32(0x7A, 0x7A, 0x7A, 0xFF);

}  // namespace expected
