// Windows only. What the window takes from the system about where it runs:
// whether anybody sees its window station, and whether high contrast is on.
// The installer passes the system's answers through (system_view_win32.cpp);
// a test build links its own, which changes them on demand where Wine cannot
// (Wine starts no process on an invisible station and always reports high
// contrast off).
#pragma once

#include <optional>

namespace korvel {

namespace system_view {

// What platform::window_station_visible() answered.
std::optional<bool> station_visible(std::optional<bool> answer);

// Whether SPI_GETHIGHCONTRAST said HCF_HIGHCONTRASTON.
bool high_contrast(bool answer);

}  // namespace system_view

}  // namespace korvel
