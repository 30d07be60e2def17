#include "window/win32/taskbar_button_win32.h"

#include <shobjidl.h>

namespace korvel {

UINT TaskbarButton::created_message() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
  return message;
}

TaskbarButton::~TaskbarButton() {
  if (list_ != nullptr) list_->Release();
}

void TaskbarButton::connect() {
  ITaskbarList3* list = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&list)))) {
    connect(nullptr);
    return;
  }
  if (FAILED(list->HrInit())) {
    list->Release();
    connect(nullptr);
    return;
  }
  connect(list);
}

void TaskbarButton::connect(ITaskbarList3* list) {
  // A new button after Explorer restarted: a fresh connection to the new
  // taskbar, which knows nothing of the old button's state.
  if (list_ != nullptr) list_->Release();
  list_ = list;
  state_.reset();
}

void TaskbarButton::show(const TaskbarProgress& progress) {
  if (list_ == nullptr) return;
  using State = TaskbarProgress::State;
  // The state before the value: a value given in the normal state would
  // show for a moment in green before turning red.
  if (state_ != progress.state) {
    const TBPFLAG flags = progress.state == State::kNormal  ? TBPF_NORMAL
                          : progress.state == State::kError ? TBPF_ERROR
                                                            : TBPF_NOPROGRESS;
    if (FAILED(list_->SetProgressState(window_, flags))) return;
    state_ = progress.state;
  }
  if (progress.state != State::kNone) {
    list_->SetProgressValue(window_, progress.done, kTaskbarProgressTotal);
  }
}

}  // namespace korvel
