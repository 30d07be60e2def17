// The system's folder-selection dialog.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Shows a folder picker titled `title`, opened on `start_folder`, with no
// owner window, and blocks until it closes. Returns the chosen folder, or
// none when the user cancelled or the dialog could not be shown.
std::optional<std::string> pick_folder(const std::string& title, const std::string& start_folder);

}  // namespace platform
