// Unattended installation: chosen when KORVEL_SETUP_SANS_FENETRE is set.
#pragma once

#include <string>

#include "engine/embedded_package.h"
#include "engine/install.h"

namespace korvel {

// Name of the environment variable whose presence selects unattended mode
// and whose value is the target folder.
inline constexpr const char* kHeadlessVariable = "KORVEL_SETUP_SANS_FENETRE";

// Installs the built-in package into `target` (used exactly as given) with
// `install` (install_built_in_package outside tests), writes the summary or the
// failure message as one line on standard output, and returns the exit
// status: 0 after success, 1 after failure, an exception escaping the
// installation included. From its start, a crash of the process (see
// platform/crash.h) also ends it with a failure line,
// "Erreur inattendue pendant l'installation : " and what happened, and
// status 1.
int run_headless(const std::string& target, InstallFunction install = install_built_in_package);

}  // namespace korvel
