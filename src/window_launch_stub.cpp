#include "src/window_launch.h"

// Builds without a window yet do nothing in windowed mode.
int run_window() { return 0; }
