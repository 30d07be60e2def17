#include "window/window_options.h"

#include "engine/format.h"

namespace window_options {

std::string window_title() { return format_message("Installation de KORVEL {}", kVersionText); }

std::string version_label() { return format_message("Version {}", kVersionText); }

}  // namespace window_options
