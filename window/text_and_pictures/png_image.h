// Decoding of the PNG pictures built into the program (window icon, header
// banner) into 8-bit RGBA pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvel {

// Rows top to bottom, 4 bytes per pixel (R, G, B, A), straight alpha.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
};

// The picture in `png`, converted to RGBA (an RGB picture gets alpha 255);
// none when the bytes cannot be decoded as a PNG (the decoder does not check
// chunk checksums; a truncated or malformed picture fails).
std::optional<RgbaImage> decode_png_rgba(std::span<const std::uint8_t> png);

}  // namespace korvel
