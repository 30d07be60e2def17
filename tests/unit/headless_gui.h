// A Dear ImGui context with no window and no renderer, set up the way the
// shells set theirs up, so that frames can be drawn and read back in tests.
#pragma once

#include "imgui.h"
#include "window/look.h"
#include "window/window_options.h"

namespace test {

// Creates the context at `scale`; destroy it with ImGui::DestroyContext().
inline void start_headless_gui(float scale) {
  ImGui::CreateContext();
  look::apply(scale);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize =
      ImVec2(window_options::kInnerWidth * scale, window_options::kInnerHeight * scale);
  io.DeltaTime = 1.0f / 60.0f;
  // What a platform back-end would map; keyboard navigation requires it.
  for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;
  // The font atlas must be built before the first frame.
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
}

}  // namespace test
