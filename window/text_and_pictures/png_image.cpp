#include "window/text_and_pictures/png_image.h"

#include <climits>
#include <cstring>

#define KORVEL_STB_PNG
#include "window/text_and_pictures/stb_private.h"

namespace korvel {

std::optional<RgbaImage> decode_png_rgba(std::span<const std::uint8_t> png) {
  if (png.empty() || png.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  int width = 0;
  int height = 0;
  int channels_in_file = 0;
  stbi_uc* data = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height,
                                        &channels_in_file, 4);
  if (data == nullptr) return std::nullopt;
  RgbaImage image;
  image.width = width;
  image.height = height;
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  image.pixels.assign(data, data + bytes);
  stbi_image_free(data);
  return image;
}

}  // namespace korvel
