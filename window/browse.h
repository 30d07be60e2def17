// "Parcourir…": picking the installation folder in the system's folder
// dialog, without any drawing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The dialog's title.
inline constexpr const char* kBrowseTitle = "Dossier d'installation de KORVEL";

// Shows a folder dialog titled `title` opened on `start_folder`; the chosen
// folder, or none when cancelled or when no dialog could be shown.
using FolderPicker = std::optional<std::string> (*)(const std::string& title,
                                                    const std::string& start_folder);

// The new folder text after the user browsed from `trimmed_folder`: the
// dialog opens on browse_start_folder(trimmed_folder); a picked folder goes
// through adjust_picked_folder and becomes text, with U+FFFD for whatever is
// not. None when the dialog gave nothing: the folder text stays as it was.
// Blocks until the dialog closes.
std::optional<std::string> browse_for_folder(std::string_view trimmed_folder, FolderPicker pick);
