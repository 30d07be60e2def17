// What the window shows of itself to the system: its name, title and size.
#pragma once

#include <string>

#include "window/version.h"

namespace korvel {

namespace title_and_size {

// The version shown in the title and in the button bar; the project's
// version, which the executable's version record also carries.
inline constexpr const char* kVersionText = KORVEL_VERSION_TEXT;

// The name under which the window registers (the Win32 window class).
inline constexpr const char* kApplicationName = "KORVEL_Setup";

// Inner size of the window in points; the shells multiply by the display's
// scale factor. The window cannot be resized or maximized.
inline constexpr float kInnerWidth = 560.0f;
inline constexpr float kInnerHeight = 470.0f;

// "Installation de KORVEL 0.8.1".
std::string window_title();

// "Version 0.8.1", the label at the left of the button bar.
std::string version_label();

}  // namespace title_and_size

}  // namespace korvel
