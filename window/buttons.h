// The buttons of the button bar and the stage changes they make.
#pragma once

#include <functional>
#include <memory>

#include "engine/repaint.h"
#include "window/installer_app.h"
#include "window/right_to_left_area.h"

// Asks the window to close after the current frame.
using CloseRequest = std::function<void()>;

// Draws the current stage's buttons into `area` (first button at its right
// edge) and carries out what a pressed button asks for within the frame.
// `repaint` is the frame's handle; a worker started here takes a share of it.
void draw_stage_buttons(InstallerApp& app, RightToLeftArea& area,
                        const std::shared_ptr<RepaintRequester>& repaint,
                        const CloseRequest& close);
