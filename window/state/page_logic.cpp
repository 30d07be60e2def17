#include "window/state/page_logic.h"

#include <algorithm>

#include "engine/installed_program.h"
#include "engine/product.h"
#include "engine/window_texts.h"
#include "platform/fs.h"
#include "platform/text.h"

namespace korvel {

bool holds_installation(std::string_view folder) {
  return platform::is_file(installed_program_path(folder));
}

FolderNote folder_note(std::string_view folder_text) {
  // Only ASCII letters lower-case into the letters of "program files": the one
  // other candidate, U+0130, becomes "i" followed by U+0307, which cannot be
  // followed by "l". An ASCII fold therefore finds exactly what the full
  // Unicode lower-casing would.
  if (platform::ascii_lower(folder_text).find("program files") != std::string::npos) {
    return FolderNote::ProgramFiles;
  }
  if (holds_installation(platform::trim_unicode_whitespace(folder_text))) {
    return FolderNote::AlreadyInstalled;
  }
  return FolderNote::WillBeCreated;
}

std::string browse_start_folder(std::string_view trimmed_folder) {
  const auto parent = platform::path_parent(trimmed_folder);
  if (parent && !parent->empty() && platform::is_dir(*parent)) return *parent;
  return "C:\\";
}

std::string adjust_picked_folder(std::string_view picked) {
  if (holds_installation(picked)) return std::string(picked);
  const std::string name = platform::path_file_name(picked);
  if (!name.empty() && platform::ascii_lower(name) == platform::ascii_lower(product::kFolderName)) {
    return std::string(picked);
  }
  return platform::path_join(picked, product::kFolderName);
}

std::optional<std::string> browse_for_folder(std::string_view trimmed_folder,
                                             const FolderPicker& pick) {
  const std::optional<std::string> picked =
      pick(window_texts::kBrowseTitle, browse_start_folder(trimmed_folder));
  if (!picked) return std::nullopt;
  // On Windows a folder name may hold a lone UTF-16 surrogate, which the
  // text field cannot show or edit.
  return platform::lossy_utf8(adjust_picked_folder(*picked));
}

std::uint64_t required_megabytes(std::uint64_t total_bytes) { return total_bytes / 1000000 + 1; }

float progress_fraction(std::uint64_t done_bytes, std::uint64_t total_bytes) {
  if (total_bytes == 0) return 1.0f;  // nothing to install is all installed
  return std::min(static_cast<float>(done_bytes) / static_cast<float>(total_bytes), 1.0f);
}

std::string percent_text(float fraction) {
  return std::to_string(static_cast<int>(fraction * 100.0f)) + "%";
}

}  // namespace korvel
