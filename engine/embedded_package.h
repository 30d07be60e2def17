// The package compiled into the installer's read-only data.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/install.h"

// The package's bytes, valid for the life of the process.
std::span<const std::uint8_t> embedded_package();

// The installation of the package built into the program, checked against
// the digest the build computed: what the unattended mode and the window run.
InstallOutcome install_built_in_package(const std::string& target, ProgressCounter& progress,
                                        RepaintRequester& repaint, const StopRequest& stop);
