#include "headless_gui.h"

#include "expected_look.h"
#include "imgui_internal.h"
#include "window/ui/button_row.h"
#include "window/ui/look.h"
#include "window/ui/pages.h"

using namespace korvel;

namespace test {

HeadlessGui::HeadlessGui(float scale) {
  ImGui::CreateContext();
  look::apply(scale);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(expected::kWidth * scale, expected::kHeight * scale);
  io.DeltaTime = 1.0f / 60.0f;
  // What a platform back-end would map; keyboard navigation requires it.
  for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;
  // The font atlas must be built before the first frame.
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
}

HeadlessGui::~HeadlessGui() { ImGui::DestroyContext(); }

FrameRegions HeadlessGui::window_frame(InstallerApp& app, const WindowServices& services) {
  ImGui::NewFrame();
  const FrameRegions regions = run_frame(
      app, controls, repaint, [this] { ++closes; }, services);
  ImGui::Render();
  return regions;
}

namespace {

// The log's line breaks are "\r\n" on Windows.
std::string take_log() {
  std::string text;
  for (const char* c = GImGui->LogBuffer.c_str(); *c != '\0'; ++c) {
    if (*c != '\r') text += *c;
  }
  ImGui::LogFinish();
  return text;
}

}  // namespace

void HeadlessGui::bar_and_page(InstallerApp& app, const WindowServices& services) {
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  // The central area's margins: pages wrap at 532 as in the window.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(28.0f, 18.0f));
  // As in the window, the toolkit's own keyboard navigation is off.
  ImGui::Begin("essai", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoNavInputs);
  ImGui::PopStyleVar();
  FrameContext frame{app, controls, services, repaint, [this] { ++closes; }};
  begin_controls(frame);
  ImGui::LogToBuffer();
  ButtonRow area(kBarRight, kBarTop, kRowHeight, look::pt(8.0f));
  draw_stage_buttons(frame, area);
  bar = take_log();
  ImGui::SetCursorScreenPos(ImVec2(28.0f, 172.0f));
  ImGui::LogToBuffer();
  draw_central_page(frame);
  page = take_log();
  ImGui::End();
  finish_controls(frame);
  ImGui::Render();
}

void HeadlessGui::click(InstallerApp& app, ImVec2 at, const WindowServices& services, int button) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = at;
  bar_and_page(app, services);  // hover first, as a real pointer does
  io.MouseDown[button] = true;
  bar_and_page(app, services);
  io.MouseDown[button] = false;
  bar_and_page(app, services);
}

void HeadlessGui::key(InstallerApp& app, int key, const WindowServices& services, bool shift) {
  ImGuiIO& io = ImGui::GetIO();
  io.KeyShift = shift;
  io.KeysDown[key] = true;
  bar_and_page(app, services);
  io.KeysDown[key] = false;
  bar_and_page(app, services);
  io.KeyShift = false;
}

}  // namespace test
