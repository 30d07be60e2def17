// The window's pictures and fonts, compiled into the program.
#pragma once

#include <cstdint>
#include <span>

namespace korvel {

namespace embedded_assets {

// The header banner: PNG, 900 x 282, 8-bit RGB, white around the artwork.
std::span<const std::uint8_t> banner_png();

// The window icon: PNG, 256 x 256, 8-bit RGBA; the same picture as the
// largest image of the executable's icon group.
std::span<const std::uint8_t> icon_png();

// DejaVu Sans and DejaVu Sans Bold, TrueType, cut down to the letters the
// window promises (cmake/fonts.cmake).
std::span<const std::uint8_t> font_regular();
std::span<const std::uint8_t> font_bold();

}  // namespace embedded_assets

}  // namespace korvel
