// Windowed mode: opens the installer window and runs it until it closes.
#pragma once

// Returns the process exit status: 0 when the window was closed normally;
// 1 after writing "Error: <description>" on standard error when the window
// or its graphics device could not be created or the frame loop failed.
int run_window();
