// Windows only. How far the window's start has got, for the benchmark that
// times it (bench/wine.py). The installer notes nothing
// (start_marks_win32.cpp); the benchmark's build of it links its own, which
// writes down when each step was first reached.
#pragma once

namespace korvel {

namespace start_marks {

enum class Mark {
  kWindowMode,       // run_window entered, right after main
  kWindowMade,       // the native window exists, hidden
  kFontAtlasBuilt,   // the GUI context set up, its font atlas built
  kDeviceMade,       // a device, its queue and swap chain
  kShadersCompiled,  // the toolkit's shaders (d3dcompiler_47.dll)
  kPipelineMade,     // the toolkit's root signature and pipeline
  kFontTextureMade,  // the atlas uploaded as a texture
  kFramePresented,   // a frame presented (the first counts)
  kWindowShown,      // the window shown, its first frames drawn
};

void reached(Mark mark);

}  // namespace start_marks

}  // namespace korvel
