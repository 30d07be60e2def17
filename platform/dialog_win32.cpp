#include <shobjidl.h>

#include "platform/dialog.h"
#include "platform/win32_util.h"

namespace platform {
namespace {

template <typename T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
  T** out() { return &p; }
  T* operator->() const { return p; }
};

}  // namespace

std::optional<std::string> pick_folder(const std::string& title, const std::string& start_folder,
                                       OwnerWindow owner) {
  // The dialog needs a single-threaded apartment on this thread; balance only
  // an initialisation made here.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  struct Uninit {
    bool active;
    ~Uninit() {
      if (active) CoUninitialize();
    }
  } uninit{SUCCEEDED(init)};

  std::optional<std::string> chosen;
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(dialog.out())))) {
    return chosen;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Without FOS_NOCHANGEDIR the dialog may make the picked folder the
  // process's current folder: a relative folder typed afterwards would then
  // resolve there, and the folder would stay locked. Without
  // FOS_DONTADDTORECENT the choice is written to the user's recent items,
  // outside the installation folder.
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST |
                     FOS_NOCHANGEDIR | FOS_DONTADDTORECENT);
  if (const auto wide_title = win32::widen(title)) dialog->SetTitle(wide_title->c_str());
  if (const auto wide_start = win32::widen(start_folder)) {
    ComPtr<IShellItem> folder;
    if (SUCCEEDED(SHCreateItemFromParsingName(wide_start->c_str(), nullptr,
                                              IID_PPV_ARGS(folder.out())))) {
      dialog->SetFolder(folder.p);
    }
  }
  // Show() disables its owner while open, keeps the dialog above it and
  // activates it again afterwards.
  const HWND parent = owner != nullptr ? static_cast<HWND>(owner) : GetActiveWindow();
  if (FAILED(dialog->Show(parent))) return chosen;  // cancelled, or no dialog
  ComPtr<IShellItem> result;
  if (FAILED(dialog->GetResult(result.out()))) return chosen;
  wchar_t* path = nullptr;
  if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path != nullptr) {
    chosen = win32::narrow(path);
    CoTaskMemFree(path);
  }
  return chosen;
}

}  // namespace platform
