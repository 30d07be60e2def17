// The central area's content: the page of the current stage.
#pragma once

#include "window/installer_app.h"

// Draws the page that belongs to `app.stage` inside the central area (its
// margins already applied). The folder page edits `app.folder`, and its
// "Parcourir…" runs `pick` within the frame; the completion page's two boxes
// edit `app.create_shortcut` and `app.launch_after`. Nothing else changes.
void draw_central_page(InstallerApp& app, const FolderPicker& pick);
