#include "window/text_and_pictures/png_image.h"

#include <climits>
#include <cstring>

// Debian's stb_image (libstb-dev), compiled here for PNG only, with its
// functions kept private to this file.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include "stb_image.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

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
