// The desktop shortcut to the installed program, written by a hidden Windows
// PowerShell process through the shell's WScript.Shell object; the installer
// never writes the link file itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace korvel {

// Each action reports nothing on success, otherwise one French message ready
// to show (a platform::MaybeError), from engine/window_texts.h.

// The text to put between single quotes in a PowerShell command so that it
// reads back as `path`: every character PowerShell takes for a single quote
// (U+0027, U+2018, U+2019, U+201A, U+201B) is doubled; nothing else changes,
// since backslashes, "$" and backticks are literal between single quotes.
// `path` is UTF-8 (WTF-8); other bytes pass through unchanged.
std::string quote_for_powershell(std::string_view path);

// The PowerShell script that writes the shortcut: target `program_path`,
// working folder `trimmed_folder`, both quoted here.
std::string shortcut_script(std::string_view program_path, std::string_view trimmed_folder);

// The arguments PowerShell receives, each one argument: "-NoProfile",
// "-NonInteractive", "-Command" and the script for the program installed in
// `trimmed_folder` (target installed_program_path, working folder the folder
// as created).
std::vector<std::string> shortcut_arguments(std::string_view trimmed_folder);

// The same with the target and working folder given.
std::vector<std::string> shortcut_arguments(std::string_view program_path,
                                            std::string_view working_folder);

// Puts "KORVEL - Vantorel.lnk" on the current user's desktop, pointing at the
// program installed in `trimmed_folder`, with that folder as its working
// folder; an existing link of that name is replaced. Paths too long for a
// shortcut take their short (8.3) form; when even that is too long, or
// missing, the action fails without starting PowerShell. Runs PowerShell without
// a console window and returns only when it has ended, however long that
// takes. Success is an exit code of 0; anything else, PowerShell missing
// included, gives window_texts::kShortcutFailed. Meant for the GUI thread.
platform::MaybeError create_desktop_shortcut(std::string_view trimmed_folder);

}  // namespace korvel
