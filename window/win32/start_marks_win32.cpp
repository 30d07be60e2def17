#include "window/win32/start_marks.h"

namespace korvel {

namespace start_marks {

void reached(Mark) {}

}  // namespace start_marks

}  // namespace korvel
