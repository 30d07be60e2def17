// The whole DejaVu fonts the window's fonts are cut from, for the tests only.
#pragma once

#include <cstdint>
#include <span>

namespace full_fonts {

std::span<const std::uint8_t> regular();
std::span<const std::uint8_t> bold();

}  // namespace full_fonts
