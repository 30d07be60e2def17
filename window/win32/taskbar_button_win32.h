// Windows only. The window's button on the taskbar, through the shell's
// ITaskbarList3: the installation's progress on it, as window/state/taskbar.h
// decides. The taskbar announces each button it creates for the window with
// the registered message "TaskbarButtonCreated" (again after Explorer
// restarts); no ITaskbarList3 method may be called for the window before
// that message came.
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

#include <optional>

#include "window/state/taskbar.h"

struct ITaskbarList3;

namespace korvel {

class TaskbarButton {
 public:
  // The message the taskbar sends once the window's button exists.
  static UINT created_message();

  // For `window`; the thread must have entered a single-threaded COM
  // apartment and keep it while this object lives.
  explicit TaskbarButton(HWND window) : window_(window) {}
  ~TaskbarButton();
  TaskbarButton(const TaskbarButton&) = delete;
  TaskbarButton& operator=(const TaskbarButton&) = delete;

  // The button now exists: connects to the taskbar. Without a taskbar that
  // answers, show() keeps doing nothing.
  void connect();

  // Connects to `list` instead, an initialised taskbar whose reference this
  // object takes over (null: none).
  void connect(ITaskbarList3* list);

  // Shows `progress` on the button; nothing before connect().
  void show(const TaskbarProgress& progress);

 private:
  HWND window_;
  ITaskbarList3* list_ = nullptr;
  // The state the button was last given; none for a new button.
  std::optional<TaskbarProgress::State> state_;
};

}  // namespace korvel
