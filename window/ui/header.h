// The header band's content: the product banner, or the product name in
// large blue letters when the banner could not be decoded.
#pragma once

#include "window/ui/widgets.h"

namespace korvel {

// Banner size on screen, in points: 380 wide, the picture's aspect ratio.
inline constexpr float kBannerWidth = 380.0f;
inline constexpr float kBannerHeight = 380.0f * 282.0f / 900.0f;  // 119.0667

// Draws inside the band, below its top margin; each item is centred in the
// band's inner width. Reads `app.logo` only; records the banner, or the
// name, for the screen reader.
void draw_header(FrameContext& frame);

}  // namespace korvel
