#include "window/state/title_and_size.h"

#include "platform/text.h"

namespace title_and_size {

std::string window_title() {
  return platform::format_message("Installation de KORVEL {}", kVersionText);
}

std::string version_label() { return platform::format_message("Version {}", kVersionText); }

}  // namespace title_and_size
