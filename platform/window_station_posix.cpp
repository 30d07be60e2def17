#include "platform/window_station.h"

namespace platform {

std::optional<bool> window_station_visible() { return std::nullopt; }

}  // namespace platform
