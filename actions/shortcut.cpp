#include "actions/shortcut.h"

#include "engine/installed_program.h"
#include "engine/product.h"
#include "engine/window_texts.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"

namespace korvel {

namespace {

// The script's four places: the shortcut name, the program, the working
// folder and the shortcut name again as description. The name is a constant
// without quotes, so it goes in as it is.
constexpr std::string_view kScriptTemplate =
    "$s=(New-Object -ComObject WScript.Shell).CreateShortcut("
    "[Environment]::GetFolderPath('Desktop')+'\\{}.lnk');"
    "$s.TargetPath='{}';$s.WorkingDirectory='{}';$s.Description='{}';$s.Save()";

// The UTF-8 forms of the four typographic single quotes U+2018 to U+201B:
// E2 80 98 to E2 80 9B.
bool is_typographic_single_quote(std::string_view s, std::size_t at) {
  return at + 2 < s.size() && static_cast<unsigned char>(s[at]) == 0xE2 &&
         static_cast<unsigned char>(s[at + 1]) == 0x80 &&
         static_cast<unsigned char>(s[at + 2]) >= 0x98 &&
         static_cast<unsigned char>(s[at + 2]) <= 0x9B;
}

}  // namespace

std::string quote_for_powershell(std::string_view path) {
  std::string out;
  out.reserve(path.size() + 8);
  for (std::size_t i = 0; i < path.size();) {
    if (path[i] == '\'') {
      out.append("''");
      i += 1;
    } else if (is_typographic_single_quote(path, i)) {
      const std::string_view quote = path.substr(i, 3);
      out.append(quote);
      out.append(quote);
      i += 3;
    } else {
      out.push_back(path[i]);
      i += 1;
    }
  }
  return out;
}

std::string shortcut_script(std::string_view program_path, std::string_view trimmed_folder) {
  return platform::format_message(kScriptTemplate, product::kNameWithFamily,
                                  quote_for_powershell(program_path),
                                  quote_for_powershell(trimmed_folder), product::kNameWithFamily);
}

std::vector<std::string> shortcut_arguments(std::string_view program_path,
                                            std::string_view working_folder) {
  return {"-NoProfile", "-NonInteractive", "-Command",
          shortcut_script(program_path, working_folder)};
}

std::vector<std::string> shortcut_arguments(std::string_view trimmed_folder) {
  return shortcut_arguments(installed_program_path(trimmed_folder),
                            platform::folder_as_created(trimmed_folder));
}

platform::MaybeError create_desktop_shortcut(std::string_view trimmed_folder) {
  // PowerShell runs in the system folder (below), so it is given full paths.
  // A shortcut holds its target and working folder in MAX_PATH characters:
  // a deeper installation gets the short (8.3) names, or no shortcut.
  const auto program =
      platform::path_within_max_path(platform::full_path(installed_program_path(trimmed_folder)));
  const auto folder = platform::path_within_max_path(
      platform::full_path(platform::folder_as_created(trimmed_folder)));
  if (!program || !folder) return window_texts::kShortcutFailed;
  // By full path: a bare "powershell" would be looked up in the installer's
  // own folder and the current folder first, typically a downloads folder
  // where anybody may have left a powershell.exe. And not in that folder
  // either: what PowerShell, the .NET runtime under it and the shell's
  // objects load by name and do not find beside themselves or in the system
  // folders is looked for in the current folder too, which for an elevated
  // installer would run as administrator whatever was left there.
  const auto powershell = platform::powershell_path();
  const auto system_folder = platform::system_folder();
  if (!powershell || !system_folder) return window_texts::kShortcutFailed;
  std::uint32_t exit_code = 0;
  const platform::MaybeError error =
      platform::run_and_wait(*powershell, shortcut_arguments(*program, *folder), *system_folder,
                             platform::ConsoleWindow::kNone, &exit_code);
  // Why it failed (the system's error, PowerShell's output) is not shown.
  if (error || exit_code != 0) return window_texts::kShortcutFailed;
  return std::nullopt;
}

}  // namespace korvel
