#include "test_support.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/fs.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "expected_look.h"
#include "imgui_internal.h"
#include "window/ui/button_row.h"
#include "window/ui/look.h"
#include "window/ui/pages.h"

namespace test {

int RecordingRepaint::at_once() const {
  int n = 0;
  for (const Request& r : requests()) n += r.at_once ? 1 : 0;
  return n;
}

std::vector<std::chrono::nanoseconds> RecordingRepaint::delays() const {
  std::vector<std::chrono::nanoseconds> out;
  for (const Request& r : requests()) {
    if (!r.at_once) out.push_back(r.delay);
  }
  return out;
}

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

ScratchDir::ScratchDir() {
  static std::atomic<int> counter{0};
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("korvel-test-" +
                    std::to_string(
#ifdef _WIN32
                        static_cast<long>(::_getpid())
#else
                        static_cast<long>(::getpid())
#endif
                            ) +
                    "-" + std::to_string(counter++));
    if (std::filesystem::create_directory(path_)) break;
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Read-only files left by a test would stop the removal on Windows.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::str() const {
  const auto u8 = path_.u8string();
  return std::string(u8.begin(), u8.end());
}

std::string ScratchDir::sub(const std::string& relative) const {
  std::string native = relative;
  for (char& c : native) {
    if (c == '/') c = platform::kPathSeparator;
  }
  return platform::path_join(str(), native);
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::filesystem::path& p, const std::string& contents) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << contents;
}

bool read_only_files_are_enforced() {
  // Ask the system rather than guess: root ignores the permission bits on
  // Linux, and so does Wine, which maps the read-only attribute onto them,
  // when it runs as root.
  static const bool enforced = [] {
    ScratchDir scratch;
    const auto probe = scratch.path() / "lecture-seule";
    write_file(probe, "x");
    std::filesystem::permissions(
        probe, std::filesystem::perms::all & ~std::filesystem::perms::owner_write &
                   ~std::filesystem::perms::group_write & ~std::filesystem::perms::others_write);
    platform::FileWriter writer;
    return writer.create(scratch.sub("lecture-seule")).has_value();
  }();
  return enforced;
}

}  // namespace test
