// The product's names as the installer shows and writes them, for the
// window, the post-installation actions and the package format alike.
//
// C++17: the host tools build this header in a project of their own.
#pragma once

namespace product {

// The product with its family name: the header band's banner, the desktop
// shortcut's name (".lnk" added) and description.
inline constexpr const char* kNameWithFamily = "KORVEL - Vantorel";

// The folder a picked one gets appended unless it has that name already
// (ASCII letters compared without case).
inline constexpr const char* kFolderName = "KORVEL";

// The installed program, at the root of the installation folder: the
// package's first record.
inline constexpr const char* kProgramFileName = "vantorel.exe";

}  // namespace product
