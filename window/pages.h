// The central area's content: the page of the current stage.
#pragma once

#include "window/installer_app.h"

// Draws the page that belongs to `app.stage` inside the central area (its
// margins already applied); may edit `app.folder`.
void draw_central_page(InstallerApp& app);
