// The last guard around an installation, for every caller that runs one.
#pragma once

#include <string>

#include "engine/install.h"

// Runs `install` and turns any exception escaping it (out of memory, for one)
// into an InstallFailure with a French message, so that every caller, the
// unattended run and the window's worker alike, ends with an outcome and
// nothing reaches the runtime's termination handler, which would show a box.
InstallOutcome install_catching_exceptions(InstallFunction install, const std::string& target,
                                           ProgressCounter& progress, RepaintRequester& repaint,
                                           const StopRequest& stop);
