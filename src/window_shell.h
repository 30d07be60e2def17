// Windowed mode: opens the installer window and runs it until it closes. One
// shell per platform: Win32 and Direct3D 12 on Windows, GLFW and OpenGL on
// Linux; both run the same frames (window/frame.h) at the same pace
// (window/frame_pacing.h).
#pragma once

// Returns the process exit status: 0 when the window was closed normally;
// 1 after writing "Error: <description>" on standard error when the window
// or its graphics device could not be created or the frame loop failed.
int run_window();
