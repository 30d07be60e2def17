// Runs one post-installation action on the real Windows code, for the tests:
//   actions_driver shortcut <folder>
//   actions_driver launch <folder>
// Prints "ok" or the action's message on one line; ends with 0 or 1 (2 for a
// wrong use). The launch's other road, the one a process that is not elevated
// takes (under Wine every process is elevated), on the program installed in
// <folder>, printing "ok" or the error:
//   actions_driver spawn <folder>
// And, to tell who started a program:
//   actions_driver parent <file name>
// prints the file name of the program that started the running process of
// that file name ("vantorel.exe"), and ends with 0; 1 when there is none.
#include <string>

#include "actions/launch.h"
#include "actions/shortcut.h"
#include "engine/installed_program.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/win32_util.h"

// After windows.h (through win32_util.h), which it needs.
#include <tlhelp32.h>

using namespace korvel;

namespace {

// The file name of the process that started the first running process named
// `name`; empty when there is none or it is gone.
std::wstring parent_of(const std::wstring& name) {
  const platform::win32::ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return {};
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD parent = 0;
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more && !found;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (_wcsicmp(entry.szExeFile, name.c_str()) == 0) {
      parent = entry.th32ParentProcessID;
      found = true;
    }
  }
  if (!found) return {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == parent) return entry.szExeFile;
  }
  return {};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    platform::write_stderr("usage: actions_driver shortcut|launch|spawn|parent <folder or name>\n");
    return 2;
  }
  const std::wstring action = argv[1];
  if (action == L"parent") {
    const std::wstring parent = parent_of(argv[2]);
    platform::write_stdout(platform::win32::narrow(parent) + "\n");
    return parent.empty() ? 1 : 0;
  }
  const std::string folder = platform::win32::narrow(argv[2]);
  platform::MaybeError result;
  if (action == L"shortcut") {
    result = create_desktop_shortcut(folder);
  } else if (action == L"launch") {
    result = launch_installed_program(folder);
  } else if (action == L"spawn") {
    result = platform::spawn_detached(installed_program_path(folder),
                                      platform::folder_as_created(folder));
  } else {
    platform::write_stderr("unknown action\n");
    return 2;
  }
  platform::write_stdout((result ? *result : std::string("ok")) + "\n");
  return result ? 1 : 0;
}
