#include "window/browse.h"

#include "platform/text.h"
#include "window/page_logic.h"

std::optional<std::string> browse_for_folder(std::string_view trimmed_folder, FolderPicker pick) {
  const std::optional<std::string> picked = pick(kBrowseTitle, browse_start_folder(trimmed_folder));
  if (!picked) return std::nullopt;
  // On Windows a folder name may hold a lone UTF-16 surrogate, which the
  // text field cannot show or edit.
  return text::lossy_utf8(adjust_picked_folder(*picked));
}
