// The system's folder-selection dialog.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The program's window as the system names it (an HWND on Windows), opaque
// to portable code; null for none.
using OwnerWindow = void*;

// Shows a folder picker opened on `start_folder` and blocks until it closes.
// It is modal to `owner`, or without one to the calling thread's active
// window, which takes no input meanwhile and stays behind it; the process's
// current folder and the user's recent items stay as they were. The chosen
// folder; none when the user cancelled or the picker could not be shown.
std::optional<std::string> pick_folder(const std::string& title, const std::string& start_folder,
                                       OwnerWindow owner = nullptr);

}  // namespace platform
