// The window's real services: the installation of the package built into the
// program, the desktop shortcut through PowerShell, the launch of the
// installed program and the system's folder dialog.
#pragma once

#include "window/state/installer_app.h"

namespace korvel {

WindowServices real_window_services();

}  // namespace korvel
