// Whether anybody can see what the process shows.
#pragma once

#include <optional>

namespace platform {

// Whether the process's window station is one a person sees (its UOI_FLAGS
// carry WSF_VISIBLE): false for a service's, or SYSTEM's in session 0, where
// a window or a box reaches nobody. None when the system cannot say, and on
// POSIX, which has no window stations.
std::optional<bool> window_station_visible();

}  // namespace platform
