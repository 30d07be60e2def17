# Dear ImGui 1.86, the window's GUI toolkit, as two targets:
#   korvel_imgui           the toolkit itself (no platform or renderer)
#   korvel_imgui_backends  its platform back-end, and on Linux its renderer
# Windows: built here from Debian's source of the package (build/deps/imgui,
# fetched by scripts/setup.sh), with the Win32 platform back-end; the frames
# are drawn with Direct3D 12 by the window's own code
# (window/win32/d3d12_toolkit_win32.h), which checks every object it makes.
# Linux: Debian's libimgui-dev, whose static library already holds the GLFW
# and OpenGL 3 back-ends.

if(WIN32)
  set(KORVEL_IMGUI_DIR "${CMAKE_SOURCE_DIR}/build/deps/imgui" CACHE PATH "Dear ImGui source folder")
  if(NOT EXISTS "${KORVEL_IMGUI_DIR}/imgui.cpp")
    message(FATAL_ERROR
      "Dear ImGui's source is missing in ${KORVEL_IMGUI_DIR}: run scripts/setup.sh")
  endif()
  add_library(korvel_imgui STATIC
    "${KORVEL_IMGUI_DIR}/imgui.cpp"
    "${KORVEL_IMGUI_DIR}/imgui_draw.cpp"
    "${KORVEL_IMGUI_DIR}/imgui_tables.cpp"
    "${KORVEL_IMGUI_DIR}/imgui_widgets.cpp")
  target_include_directories(korvel_imgui SYSTEM PUBLIC "${KORVEL_IMGUI_DIR}")
  # Third-party code: its warnings are not ours to fix. Built for size: a
  # frame of this window costs it a fraction of a millisecond either way, and
  # the exe is about 0.1 MB smaller.
  target_compile_options(korvel_imgui PRIVATE -w -Os)

  add_library(korvel_imgui_backends STATIC
    "${KORVEL_IMGUI_DIR}/backends/imgui_impl_win32.cpp")
  target_include_directories(korvel_imgui_backends SYSTEM PUBLIC "${KORVEL_IMGUI_DIR}/backends")
  target_link_libraries(korvel_imgui_backends PUBLIC korvel_imgui)
  # No game controllers: the back-end would otherwise load XInput by name.
  target_compile_definitions(korvel_imgui_backends PRIVATE IMGUI_IMPL_WIN32_DISABLE_GAMEPAD)
  target_compile_options(korvel_imgui_backends PRIVATE -w)
  # dwmapi, which the back-end calls, is not import-linked:
  # window/win32/system_dlls_win32.cpp takes its place. gdi32 and imm32 are
  # known DLLs, which Windows loads from its own folder only.
  target_link_libraries(korvel_imgui_backends PUBLIC gdi32 imm32)
else()
  find_path(KORVEL_IMGUI_INCLUDE_DIR imgui.h PATHS /usr/include/imgui NO_DEFAULT_PATH REQUIRED)
  find_library(KORVEL_IMGUI_LIBRARY NAMES libimgui.a imgui REQUIRED)
  # The toolkit's font rasterizer comes from Debian's stb package.
  find_library(KORVEL_STB_LIBRARY NAMES libstb.a stb REQUIRED)
  add_library(korvel_imgui INTERFACE)
  target_include_directories(korvel_imgui SYSTEM INTERFACE "${KORVEL_IMGUI_INCLUDE_DIR}")
  target_link_libraries(korvel_imgui INTERFACE "${KORVEL_IMGUI_LIBRARY}" "${KORVEL_STB_LIBRARY}" m)

  find_package(glfw3 REQUIRED)
  set(OpenGL_GL_PREFERENCE GLVND)
  find_package(OpenGL REQUIRED)
  add_library(korvel_imgui_backends INTERFACE)
  target_include_directories(korvel_imgui_backends SYSTEM INTERFACE
    "${KORVEL_IMGUI_INCLUDE_DIR}/backends")
  target_link_libraries(korvel_imgui_backends INTERFACE
    korvel_imgui glfw OpenGL::GL ${CMAKE_DL_LIBS})
endif()
