#include "window/text_and_pictures/embedded_assets.h"

// Bounds of the blobs placed by embedded_assets.S.
extern "C" {
extern const std::uint8_t korvel_asset_banner_png_begin[], korvel_asset_banner_png_end[];
extern const std::uint8_t korvel_asset_icon_png_begin[], korvel_asset_icon_png_end[];
extern const std::uint8_t korvel_asset_font_regular_begin[], korvel_asset_font_regular_end[];
extern const std::uint8_t korvel_asset_font_bold_begin[], korvel_asset_font_bold_end[];
}

namespace korvel {

namespace embedded_assets {

std::span<const std::uint8_t> banner_png() {
  return {korvel_asset_banner_png_begin, korvel_asset_banner_png_end};
}
std::span<const std::uint8_t> icon_png() {
  return {korvel_asset_icon_png_begin, korvel_asset_icon_png_end};
}
std::span<const std::uint8_t> font_regular() {
  return {korvel_asset_font_regular_begin, korvel_asset_font_regular_end};
}
std::span<const std::uint8_t> font_bold() {
  return {korvel_asset_font_bold_begin, korvel_asset_font_bold_end};
}

}  // namespace embedded_assets

}  // namespace korvel
