// The system's folder-selection dialog.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The program's window as the system names it (an HWND on Windows), opaque
// to portable code; null for none.
using OwnerWindow = void*;

// Shows a folder picker titled `title`, opened on `start_folder`, and blocks
// until it closes. The picker is modal to `owner`, or without one to the
// calling thread's active window (the installer window): that window takes
// no input while the picker is open and stays behind it. The picker leaves
// the process's current folder and the user's recent items as they were.
// Returns the chosen folder, or none when the user cancelled or the dialog
// could not be shown.
std::optional<std::string> pick_folder(const std::string& title, const std::string& start_folder,
                                       OwnerWindow owner = nullptr);

}  // namespace platform
