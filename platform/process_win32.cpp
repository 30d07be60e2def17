#include "platform/command_line.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/win32_util.h"

namespace platform {

using win32::ScopedHandle;

namespace {

// Inheritable copies of this process's standard handles, for a child that is
// to write where this process writes. The copies are needed because the
// handles of a process are not necessarily inheritable themselves. A
// windowed program started without redirection has none: the child then
// gets the system's defaults.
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

// Creates the process; the error code of the system on failure. The program
// is given both as the application name, so that the system opens that very
// file and searches nowhere, and quoted as the first word of the command line,
// where the program finds its own name.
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

}  // namespace

MaybeError run_and_wait(const std::string& program_path, const std::vector<std::string>& args,
                        ConsoleWindow window, std::uint32_t* exit_code) {
  const DWORD flags = window == ConsoleWindow::kNone ? CREATE_NO_WINDOW : 0;
  Started started;
  if (const DWORD error = create_process(program_path, args, nullptr, flags, started)) {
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
  // Both handles are closed here by `started`: the new program owes this
  // process nothing.
  return std::nullopt;
}

std::optional<std::string> powershell_path() {
  const UINT needed = GetSystemDirectoryW(nullptr, 0);  // counts the terminating null
  if (needed == 0) return std::nullopt;
  std::wstring folder(needed, L'\0');
  const UINT got = GetSystemDirectoryW(folder.data(), needed);
  if (got == 0 || got >= needed) return std::nullopt;
  folder.resize(got);
  return win32::narrow(folder) + "\\WindowsPowerShell\\v1.0\\powershell.exe";
}

}  // namespace platform
