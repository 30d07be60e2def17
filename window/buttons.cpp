#include "window/buttons.h"

// The buttons of each stage come with the installation from the window; until
// then the bar shows only its version label and the window closes by its
// close box.
void draw_stage_buttons(InstallerApp&, RightToLeftArea&, const std::shared_ptr<RepaintRequester>&,
                        const CloseRequest&) {}
