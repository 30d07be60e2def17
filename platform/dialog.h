// The system's folder-selection dialog.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Shows a folder picker titled `title`, opened on `start_folder`, owned by
// the calling thread's active window (the installer window, disabled while
// the picker is open), and blocks until it closes. The picker leaves the
// process's current folder and the user's recent items as they were.
// Returns the chosen folder, or none when the user cancelled or the dialog
// could not be shown.
std::optional<std::string> pick_folder(const std::string& title, const std::string& start_folder);

}  // namespace platform
