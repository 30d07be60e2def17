#include <exdisp.h>
#include <objbase.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <cstring>

#include "platform/command_line.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/win32_util.h"

namespace platform {

using Microsoft::WRL::ComPtr;
using win32::ScopedHandle;

namespace {

// Inheritable copies of this process's standard handles, so that a child
// writes where this process writes: the handles themselves need not be
// inheritable. A windowed program started without redirection has none, and
// the child gets the system's defaults.
class StandardHandlesForChild {
 public:
  StandardHandlesForChild() {
    const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 3; ++i) {
      const HANDLE own = GetStdHandle(which[i]);
      if (own == nullptr || own == INVALID_HANDLE_VALUE) continue;
      HANDLE copy = nullptr;
      if (DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                          DUPLICATE_SAME_ACCESS)) {
        copies_[i].reset(copy);
      }
    }
  }

  void fill(STARTUPINFOW& startup) const {
    if (!copies_[0].valid() && !copies_[1].valid() && !copies_[2].valid()) return;
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = copies_[0].get();
    startup.hStdOutput = copies_[1].get();
    startup.hStdError = copies_[2].get();
  }

 private:
  ScopedHandle copies_[3];
};

struct Started {
  ScopedHandle process;
  ScopedHandle thread;
};

// Creates the process; the system's error code on failure. The program is
// given both as the application name, so that the system opens that very
// file and searches nowhere (CreateProcessW), and quoted as the first word of
// the command line, where the program finds its own name.
DWORD create_process(const std::string& program_path, const std::vector<std::string>& args,
                     const std::string* working_dir, DWORD flags, Started& started) {
  const auto application = win32::widen(program_path);
  const auto command_line = win32::widen(windows_command_line(program_path, args));
  std::optional<std::wstring> folder;
  if (working_dir != nullptr) folder = win32::widen(*working_dir);
  if (!application || !command_line || (working_dir != nullptr && !folder)) {
    return ERROR_INVALID_NAME;
  }
  std::wstring writable_line = *command_line;  // CreateProcessW may write into it

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  const StandardHandlesForChild handles;
  handles.fill(startup);

  PROCESS_INFORMATION info{};
  if (!CreateProcessW(application->c_str(), writable_line.data(), nullptr, nullptr, TRUE, flags,
                      nullptr, folder ? folder->c_str() : nullptr, &startup, &info)) {
    return GetLastError();
  }
  started.process.reset(info.hProcess);
  started.thread.reset(info.hThread);
  return ERROR_SUCCESS;
}

// Whether `path` is already in full: a drive and its root (C:\ or C:/), or a
// path that begins with two separators (a UNC share, \\?\ or \\.\).
bool is_full(const std::string& path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 2 && separator(path[0]) && separator(path[1])) return true;
  return path.size() >= 3 &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
         path[1] == ':' && separator(path[2]);
}

// A COM apartment on this thread for the length of a call: a single-threaded
// one entered here unless the thread is in one already; only an entry made
// here is left here. A thread in the multithreaded apartment keeps it, which
// serves calls to another process just as well.
class ComForThisCall {
 public:
  ComForThisCall()
      : entered_(
            SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
  }
  ComForThisCall(const ComForThisCall&) = delete;
  ComForThisCall& operator=(const ComForThisCall&) = delete;
  ~ComForThisCall() {
    if (entered_) CoUninitialize();
  }

 private:
  bool entered_;
};

// A VARIANT cleared at destruction.
struct ScopedVariant {
  VARIANT v;
  ScopedVariant() { VariantInit(&v); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  ~ScopedVariant() { VariantClear(&v); }
};

// A text as a VT_BSTR variant; false when there is no memory for it.
bool set_text(ScopedVariant& variant, const std::wstring& text) {
  variant.v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (variant.v.bstrVal == nullptr) return false;
  variant.v.vt = VT_BSTR;
  return true;
}

// The desktop's absolute item identifier list, the root of the shell's
// namespace, as the shell passes one in a VARIANT: its bytes in a
// VT_ARRAY | VT_UI1 safe array.
HRESULT desktop_location(ScopedVariant& location) {
  ComPtr<IShellFolder> desktop;
  HRESULT hr = SHGetDesktopFolder(&desktop);
  if (FAILED(hr)) return hr;
  PIDLIST_ABSOLUTE list = nullptr;
  hr = SHGetIDListFromObject(desktop.Get(), &list);
  if (FAILED(hr)) return hr;
  const UINT size = ILGetSize(list);
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, size);
  void* data = nullptr;
  if (bytes != nullptr && SUCCEEDED(SafeArrayAccessData(bytes, &data))) {
    std::memcpy(data, list, size);
    SafeArrayUnaccessData(bytes);
    location.v.vt = VT_ARRAY | VT_UI1;
    location.v.parray = bytes;
    hr = S_OK;
  } else {
    if (bytes != nullptr) SafeArrayDestroy(bytes);
    hr = E_OUTOFMEMORY;
  }
  CoTaskMemFree(list);
  return hr;
}

// Asks the desktop's shell, in its own process and with its user's rights,
// to open `program` with no arguments in `folder`: the ShellExecute of the
// shell application behind the view of the desktop's window. Any outcome but
// S_OK (S_FALSE from FindWindowSW: no desktop) is a failure.
MaybeError desktop_shell_execute(const std::wstring& program, const std::wstring& folder) {
  const ComForThisCall com;
  ComPtr<IShellWindows> windows;
  HRESULT hr =
      CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(&windows));
  if (FAILED(hr)) return hresult_text(hr);

  // The location is a VT_VARIANT | VT_BYREF variant that holds the absolute
  // item identifier list; the root stays empty (IShellWindows::FindWindowSW).
  ScopedVariant desktop_list;
  if (FAILED(hr = desktop_location(desktop_list))) return hresult_text(hr);
  VARIANT location;
  VariantInit(&location);
  location.vt = VT_VARIANT | VT_BYREF;
  location.pvarVal = &desktop_list.v;
  ScopedVariant root;
  long window = 0;
  ComPtr<IDispatch> desktop;
  hr = windows->FindWindowSW(&location, &root.v, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, &desktop);
  if (hr != S_OK || !desktop) return hresult_text(hr == S_OK ? E_NOINTERFACE : hr);

  ComPtr<IServiceProvider> services;
  if (FAILED(hr = desktop.As(&services))) return hresult_text(hr);
  ComPtr<IShellBrowser> browser;
  if (FAILED(hr = services->QueryService(SID_STopLevelBrowser, IID_PPV_ARGS(&browser)))) {
    return hresult_text(hr);
  }
  ComPtr<IShellView> view;
  if (FAILED(hr = browser->QueryActiveShellView(&view))) return hresult_text(hr);
  ComPtr<IDispatch> background;
  if (FAILED(hr = view->GetItemObject(SVGIO_BACKGROUND, IID_PPV_ARGS(&background)))) {
    return hresult_text(hr);
  }
  ComPtr<IShellFolderViewDual> folder_view;
  if (FAILED(hr = background.As(&folder_view))) return hresult_text(hr);
  ComPtr<IDispatch> application;
  if (FAILED(hr = folder_view->get_Application(&application))) return hresult_text(hr);
  ComPtr<IShellDispatch2> shell;
  if (FAILED(hr = application.As(&shell))) return hresult_text(hr);

  ScopedVariant file;
  ScopedVariant arguments;
  ScopedVariant directory;
  ScopedVariant verb;
  ScopedVariant show;
  if (!set_text(file, program) || !set_text(arguments, L"") || !set_text(directory, folder) ||
      !set_text(verb, L"open")) {
    return hresult_text(E_OUTOFMEMORY);
  }
  show.v.vt = VT_I4;
  show.v.lVal = SW_SHOWNORMAL;
  hr = shell->ShellExecute(file.v.bstrVal, arguments.v, directory.v, verb.v, show.v);
  if (hr != S_OK) return hresult_text(FAILED(hr) ? hr : E_FAIL);
  return std::nullopt;
}

}  // namespace

MaybeError run_and_wait(const std::string& program_path, const std::vector<std::string>& args,
                        const std::string& working_dir, ConsoleWindow window,
                        std::uint32_t* exit_code) {
  const DWORD flags = window == ConsoleWindow::kNone ? CREATE_NO_WINDOW : 0;
  Started started;
  if (const DWORD error = create_process(program_path, args, &working_dir, flags, started)) {
    return os_error_text(static_cast<int>(error));
  }
  started.thread.reset();
  if (WaitForSingleObject(started.process.get(), INFINITE) != WAIT_OBJECT_0) {
    return os_error_text(static_cast<int>(GetLastError()));
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(started.process.get(), &code)) {
    return os_error_text(static_cast<int>(GetLastError()));
  }
  *exit_code = code;
  return std::nullopt;
}

MaybeError spawn_detached(const std::string& program_path, const std::string& working_dir) {
  // CreateProcessW fails for a current folder longer than MAX_PATH (without
  // the system-wide long-path opt-in), and the program's own path is best
  // kept within it too: a deep installation is started by its short names.
  const auto program = path_within_max_path(program_path);
  const auto folder = path_within_max_path(working_dir);
  if (!program || !folder) return os_error_text(ERROR_FILENAME_EXCED_RANGE);
  Started started;
  // The program runs on its own, as if started from the desktop: with the
  // system's error boxes, not with the installer's error mode (see startup.h).
  if (const DWORD error =
          create_process(*program, {}, &*folder, CREATE_DEFAULT_ERROR_MODE, started)) {
    return os_error_text(static_cast<int>(error));
  }
  // The new program may take the foreground as it opens: the foreground
  // process started it (SetForegroundWindow's rules).
  return std::nullopt;
}

MaybeError spawn_as_desktop_user(const std::string& program_path, const std::string& working_dir) {
  // The desktop's shell runs in a folder of its own: it is given full paths,
  // within MAX_PATH as CreateProcessW needs them (see spawn_detached).
  const auto program = path_within_max_path(full_path(program_path));
  const auto folder = path_within_max_path(full_path(working_dir));
  if (!program || !folder) return os_error_text(ERROR_FILENAME_EXCED_RANGE);
  const auto wide_program = win32::widen(*program);
  const auto wide_folder = win32::widen(*folder);
  if (!wide_program || !wide_folder) return os_error_text(ERROR_INVALID_NAME);
  // What the shell does with a file it cannot start is its own affair (it
  // may tell the user in a box of its own and report nothing back): a
  // missing program is caught here, while the failure can still be shown.
  const DWORD attributes = GetFileAttributesW(wide_program->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return os_error_text(static_cast<int>(GetLastError()));
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return os_error_text(ERROR_ACCESS_DENIED);
  // Started by the shell, which is not the foreground process, the program
  // could only open behind the installer or flash on the taskbar
  // (SetForegroundWindow's rules). The installer, in front while its
  // "Terminer" is pressed, lets any process take the foreground (ASFW_ANY:
  // the shell's child is not known yet); when it is not in front, the call
  // fails harmlessly.
  AllowSetForegroundWindow(ASFW_ANY);
  return desktop_shell_execute(*wide_program, *wide_folder);
}

std::string full_path(const std::string& path) {
  if (is_full(path)) return path;
  const auto wide = win32::widen(path);
  if (!wide) return path;
  const auto full = win32::full_path(*wide);
  return full ? win32::narrow(*full) : path;
}

std::optional<std::string> system_folder() {
  const UINT needed = GetSystemDirectoryW(nullptr, 0);  // counts the terminating null
  if (needed == 0) return std::nullopt;
  std::wstring folder(needed, L'\0');
  const UINT got = GetSystemDirectoryW(folder.data(), needed);
  if (got == 0 || got >= needed) return std::nullopt;
  folder.resize(got);
  return win32::narrow(folder);
}

std::optional<std::string> powershell_path() {
  const auto folder = system_folder();
  if (!folder) return std::nullopt;
  return *folder + "\\WindowsPowerShell\\v1.0\\powershell.exe";
}

}  // namespace platform
