#include "window/pages.h"

// The folder, progress, completion and failure pages come with the
// installation from the window; until then the central area stays empty.
void draw_central_page(InstallerApp&) {}
