// Windowed mode: opens the installer window and runs it until it closes. One
// shell per platform: Win32 and Direct3D 12 on Windows, GLFW and OpenGL on
// Linux; both run the same session (src/window_session.h): the same frames
// at the same pace.
#pragma once

namespace korvel {

// Returns the process exit status: 0 when the window was closed normally;
// 1 after writing "Error: <description>" on standard error when the window
// or its graphics device could not be created or the frame loop failed.
int run_window();

}  // namespace korvel
