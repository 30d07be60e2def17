// Windowed mode on Linux: the installer window in a GLFW window drawn with
// OpenGL 3, the same frames at the same pace as on Windows, so that it can be
// run and looked at natively. Set-up, then the frame loop, then the shut-down
// in reverse order.
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "imgui.h"
#include "imgui_impl_glfw.h"
#include "imgui_impl_opengl3.h"
#include "platform/env.h"
#include "src/services.h"
#include "src/window_session.h"
#include "src/window_shell.h"
#include "window/state/title_and_size.h"
#include "window/text_and_pictures/embedded_assets.h"
#include "window/text_and_pictures/png_image.h"
#include "window/ui/look.h"

namespace korvel {

namespace {

// GLFW reports errors through a callback; the last description is what an
// "Error: " line shows. Set on the GUI thread only.
std::string g_last_glfw_error = "unknown GLFW error";

void record_glfw_error(int, const char* description) {
  if (description != nullptr) g_last_glfw_error = description;
}

int fail(std::string_view description) {
  platform::write_stderr("Error: " + std::string(description) + "\n");
  return 1;
}

// What the callbacks tell the frame loop.
struct WindowEvents {
  bool seen = false;  // an event that changes what the window shows
  bool iconified = false;
  std::optional<float> new_scale;
};

WindowEvents& events_of(GLFWwindow* window) {
  return *static_cast<WindowEvents*>(glfwGetWindowUserPointer(window));
}

// Installed before the toolkit's own callbacks, which call these in turn.
void watch_events(GLFWwindow* window) {
  glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) { events_of(w).seen = true; });
  glfwSetWindowSizeCallback(window, [](GLFWwindow* w, int, int) { events_of(w).seen = true; });
  glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int) { events_of(w).seen = true; });
  glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int) { events_of(w).seen = true; });
  glfwSetCursorPosCallback(window, [](GLFWwindow* w, double, double) { events_of(w).seen = true; });
  glfwSetMouseButtonCallback(window,
                             [](GLFWwindow* w, int, int, int) { events_of(w).seen = true; });
  glfwSetScrollCallback(window, [](GLFWwindow* w, double, double) { events_of(w).seen = true; });
  glfwSetKeyCallback(window, [](GLFWwindow* w, int, int, int, int) { events_of(w).seen = true; });
  glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int) { events_of(w).seen = true; });
  glfwSetWindowIconifyCallback(window, [](GLFWwindow* w, int iconified) {
    events_of(w).iconified = iconified != 0;
    events_of(w).seen = true;
  });
  glfwSetWindowContentScaleCallback(window, [](GLFWwindow* w, float x, float) {
    events_of(w).new_scale = x;
    events_of(w).seen = true;
  });
}

int scaled(float points, float scale) { return static_cast<int>(std::lround(points * scale)); }

// The banner as a texture: linear filtering, edges clamped, no mipmaps.
TextureId upload_texture(const RgbaImage& image) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.pixels.data());
  return static_cast<TextureId>(texture);
}

// The GLFW side of the session: an OpenGL 3 window.
class GlfwShell final : public WindowShell {
 public:
  GlfwShell(GLFWwindow* window, WindowEvents& events, float scale)
      : window_(window), events_(events), scale_(scale) {}

  void begin_frame() override {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
  }
  platform::MaybeError present(ImDrawData* data) override {
    int width = 0, height = 0;
    glfwGetFramebufferSize(window_, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(data);
    glfwSwapBuffers(window_);
    return std::nullopt;
  }
  void fonts_changed() override {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  void show() override { glfwShowWindow(window_); }
  void hide() override { glfwHideWindow(window_); }

  platform::MaybeError take_events(FramePacing& pacing, bool& closing) override {
    if (close_requested_ || glfwWindowShouldClose(window_)) {
      closing = true;
      return std::nullopt;
    }
    if (events_.seen) {
      events_.seen = false;
      pacing.event_seen();
    }
    pacing.set_minimized(events_.iconified);
    if (events_.new_scale) {
      scale_ = *events_.new_scale;
      events_.new_scale.reset();
      look::apply(scale_);
      fonts_changed();
      glfwSetWindowSize(window_, scaled(title_and_size::kInnerWidth, scale_),
                        scaled(title_and_size::kInnerHeight, scale_));
    }
    return std::nullopt;
  }
  // GLFW's back-end keeps a press that is released before the next frame,
  // so no input is held back here.
  void frame_done() override { glfwPollEvents(); }
  void wait(std::optional<FrameScheduler::Clock::duration> limit) override {
    if (!limit) {
      glfwWaitEvents();
    } else if (*limit > FrameScheduler::Clock::duration::zero()) {
      glfwWaitEventsTimeout(std::chrono::duration<double>(*limit).count());
    } else {
      glfwPollEvents();
    }
  }
  void request_close() override { close_requested_ = true; }

 private:
  GLFWwindow* window_;
  WindowEvents& events_;
  float scale_;
  bool close_requested_ = false;
};

}  // namespace

int run_window() {
  glfwSetErrorCallback(record_glfw_error);
  if (!glfwInit()) return fail(g_last_glfw_error);
  struct Terminate {
    ~Terminate() { glfwTerminate(); }
  } terminate;

  float scale = 1.0f;
  if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
    float x = 1.0f, y = 1.0f;
    glfwGetMonitorContentScale(monitor, &x, &y);
    if (x > 0.0f) scale = x;
  }

  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, title_and_size::kApplicationName);
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, title_and_size::kApplicationName);
  const std::string title = title_and_size::window_title();
  GLFWwindow* window = glfwCreateWindow(scaled(title_and_size::kInnerWidth, scale),
                                        scaled(title_and_size::kInnerHeight, scale), title.c_str(),
                                        nullptr, nullptr);
  if (window == nullptr) return fail(g_last_glfw_error);
  struct Destroy {
    GLFWwindow* window;
    ~Destroy() { glfwDestroyWindow(window); }
  } destroy{window};
  WindowEvents events;
  glfwSetWindowUserPointer(window, &events);
  watch_events(window);

  // An icon that does not decode leaves the window with an empty icon.
  if (std::optional<RgbaImage> icon = decode_png_rgba(embedded_assets::icon_png())) {
    GLFWimage image{icon->width, icon->height, icon->pixels.data()};
    glfwSetWindowIcon(window, 1, &image);
  } else {
    glfwSetWindowIcon(window, 0, nullptr);
  }

  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  struct GuiContext {
    bool backends = false;
    ~GuiContext() {
      if (backends) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
      }
      ImGui::DestroyContext();
    }
  } gui;
  look::apply(scale);
  if (!ImGui_ImplGlfw_InitForOpenGL(window, true) || !ImGui_ImplOpenGL3_Init("#version 130")) {
    return fail("the OpenGL renderer could not be initialised");
  }
  gui.backends = true;

  struct Logo {
    GLuint texture = 0;
    ~Logo() {
      if (texture != 0) glDeleteTextures(1, &texture);
    }
  } logo_texture;
  std::optional<TextureId> logo;
  if (std::optional<RgbaImage> banner = decode_png_rgba(embedded_assets::banner_png())) {
    logo = upload_texture(*banner);
    logo_texture.texture = static_cast<GLuint>(*logo);
  }
  // GLFW does not tell the system's double-click time: Windows' default.
  SessionState state(logo, PageControls::kDefaultDoubleClickTime, [] { glfwPostEmptyEvent(); });
  GlfwShell shell(window, events, scale);
  WindowSession session(shell, state, real_window_services());
  if (auto error = session.run()) return fail(*error);
  return 0;
}

}  // namespace korvel
