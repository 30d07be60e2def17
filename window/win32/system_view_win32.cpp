#include "window/win32/system_view.h"

namespace korvel {

namespace system_view {

std::optional<bool> station_visible(std::optional<bool> answer) { return answer; }
bool high_contrast(bool answer) { return answer; }

}  // namespace system_view

}  // namespace korvel
