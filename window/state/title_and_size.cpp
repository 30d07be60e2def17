#include "window/state/title_and_size.h"

#include "engine/window_texts.h"
#include "platform/text.h"

namespace korvel {

namespace title_and_size {

std::string window_title() { return platform::format_message(window_texts::kTitle, kVersionText); }

std::string version_label() {
  return platform::format_message(window_texts::kVersionLabel, kVersionText);
}

}  // namespace title_and_size

}  // namespace korvel
