#include "window/text_and_pictures/png_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/text_and_pictures/embedded_assets.h"

using namespace korvel;

namespace {

struct Pixel {
  int r, g, b, a;
  bool operator==(const Pixel&) const = default;
};

Pixel at(const RgbaImage& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
}

}  // namespace

TEST(PngImageTest, TheBannerIsAnOpaquePictureWithAWhiteBorder) {
  const auto image = decode_png_rgba(embedded_assets::banner_png());
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->width, 900);
  ASSERT_EQ(image->height, 282);
  ASSERT_EQ(image->pixels.size(), 900u * 282u * 4u);
  int not_opaque = 0;
  for (std::size_t i = 3; i < image->pixels.size(); i += 4) not_opaque += image->pixels[i] != 255;
  EXPECT_EQ(not_opaque, 0) << "an RGB picture decodes with alpha 255";
  // The border melts into the white band, and makes clamped and repeated
  // edge sampling look the same.
  const Pixel white{255, 255, 255, 255};
  for (int x = 0; x < 900; ++x) {
    ASSERT_EQ(at(*image, x, 0), white) << "x " << x;
    ASSERT_EQ(at(*image, x, 281), white) << "x " << x;
  }
  for (int y = 0; y < 282; ++y) {
    ASSERT_EQ(at(*image, 0, y), white) << "y " << y;
    ASSERT_EQ(at(*image, 899, y), white) << "y " << y;
  }
  EXPECT_NE(at(*image, 450, 141), white) << "the artwork is there";
}

TEST(PngImageTest, TheIconHasTransparentCornersAndAnOpaqueMark) {
  const auto image = decode_png_rgba(embedded_assets::icon_png());
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->width, 256);
  ASSERT_EQ(image->height, 256);
  EXPECT_EQ(at(*image, 0, 0).a, 0);
  EXPECT_EQ(at(*image, 255, 255).a, 0);
  EXPECT_EQ(at(*image, 128, 128).a, 255);
}

TEST(PngImageTest, BytesThatAreNotAPictureGiveNothing) {
  const auto banner = embedded_assets::banner_png();
  const std::vector<std::uint8_t> signature_only(banner.begin(), banner.begin() + 8);
  const std::vector<std::uint8_t> half(banner.begin(), banner.begin() + banner.size() / 2);
  const std::string text = "pas une image";
  const std::vector<std::uint8_t> not_png(text.begin(), text.end());
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"text", not_png},
      {"signature only", signature_only},
      {"first half of the banner", half},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(decode_png_rgba(c.bytes).has_value()) << c.name;
  }
}
