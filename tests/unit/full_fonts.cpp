#include "full_fonts.h"

extern "C" {
extern const std::uint8_t korvel_test_full_font_regular_begin[],
    korvel_test_full_font_regular_end[];
extern const std::uint8_t korvel_test_full_font_bold_begin[], korvel_test_full_font_bold_end[];
}

namespace full_fonts {

std::span<const std::uint8_t> regular() {
  return {korvel_test_full_font_regular_begin, korvel_test_full_font_regular_end};
}
std::span<const std::uint8_t> bold() {
  return {korvel_test_full_font_bold_begin, korvel_test_full_font_bold_end};
}

}  // namespace full_fonts
