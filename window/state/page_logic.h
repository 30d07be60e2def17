// What the pages show, computed from the window's state and the file system,
// without any drawing: the folder notes, the folder dialog's rules, the space
// line and the progress figures.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// Shows a folder dialog titled `title` opened on `start_folder`, and blocks
// until it closes; the chosen folder, or none when cancelled or when no
// dialog could be shown.
using FolderPicker = std::function<std::optional<std::string>(const std::string& title,
                                                              const std::string& start_folder)>;

// The note under the folder field.
enum class FolderNote {
  ProgramFiles,      // warning: KORVEL must be able to write in its folder
  AlreadyInstalled,  // information: an installation there will be updated
  WillBeCreated,     // the plain line
};

// The note for a folder text as typed. A text containing "program files" in
// any case gets the warning whatever else holds; otherwise a text (trimmed)
// whose folder holds a file "vantorel.exe" is an installation; anything else,
// failed queries included, gets the plain line.
FolderNote folder_note(std::string_view folder_text);

// Whether `folder` holds the installed program as a file (links followed; a
// folder of that name does not count).
bool holds_installation(std::string_view folder);

// Where the folder dialog opens: the parent of the trimmed folder text when
// it has one and that is an existing folder, otherwise "C:\".
std::string browse_start_folder(std::string_view trimmed_folder);

// The folder the installation goes to once the user picked `picked` in the
// dialog: unchanged when it holds an installation or is already named KORVEL
// (ASCII letters compared without case), otherwise with "KORVEL" appended.
std::string adjust_picked_folder(std::string_view picked);

// "Parcourir…": the new folder text after the user browsed from
// `trimmed_folder`. The dialog opens on browse_start_folder(trimmed_folder);
// a picked folder goes through adjust_picked_folder and becomes text, with
// U+FFFD for whatever is not. None when the dialog gave nothing: the folder
// text stays as it was. Blocks until the dialog closes.
std::optional<std::string> browse_for_folder(std::string_view trimmed_folder,
                                             const FolderPicker& pick);

// Decimal megabytes of disk space the installation needs, rounded up the way
// the page shows it: whole megabytes plus one.
std::uint64_t required_megabytes(std::uint64_t total_bytes);

// The part of the installation done, between 0 and 1: both counts as 32-bit
// floats, a counter above the total shown as complete.
float progress_fraction(std::uint64_t done_bytes, std::uint64_t total_bytes);

// "{}%" with the fraction in hundredths, the fractional part dropped.
std::string percent_text(float fraction);

}  // namespace korvel
