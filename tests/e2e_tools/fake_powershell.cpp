// Stands in for Windows PowerShell in the tests' own Wine prefix, at the
// place where the installer starts it. Writes, as UTF-8 lines, the command
// line it received and its current folder to the file named by
// KORVEL_TEST_POWERSHELL_LOG, prints one line on its standard output (to show
// that it got the installer's), and ends with the code in
// KORVEL_TEST_POWERSHELL_EXIT (0 when absent). Without a log file name it
// ends with 99, so that a test can never mistake it for success.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

std::wstring variable(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD n = GetEnvironmentVariableW(name, value, 1024);
  if (n == 0 || n >= 1024) return {};
  return std::wstring(value, n);
}

std::string utf8(const std::wstring& s) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr,
                        nullptr);
  }
  return out;
}

bool write_all(HANDLE h, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

}  // namespace

int wmain() {
  const std::wstring log = variable(L"KORVEL_TEST_POWERSHELL_LOG");
  if (log.empty()) return 99;

  wchar_t cwd[MAX_PATH * 4];
  const DWORD cwd_len = GetCurrentDirectoryW(MAX_PATH * 4, cwd);
  const std::string record =
      utf8(GetCommandLineW()) + "\n" + utf8(std::wstring(cwd, cwd_len)) + "\n";

  HANDLE file = CreateFileW(log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 98;
  const bool ok = write_all(file, record);
  CloseHandle(file);
  if (!ok) return 98;

  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE) write_all(out, "faux powershell\n");

  const std::wstring code = variable(L"KORVEL_TEST_POWERSHELL_EXIT");
  return code.empty() ? 0 : static_cast<int>(std::wcstol(code.c_str(), nullptr, 10));
}
