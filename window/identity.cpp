#include "window/identity.h"

#include "platform/text.h"

namespace identity {

std::string window_title() {
  return platform::format_message("Installation de KORVEL {}", kVersionText);
}

std::string version_label() { return platform::format_message("Version {}", kVersionText); }

}  // namespace identity
