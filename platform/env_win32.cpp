#include "platform/env.h"
#include "platform/win32_util.h"

namespace platform {

std::optional<std::string> environment_variable(const char* name) {
  const auto wide_name = win32::widen(name);
  if (!wide_name) return std::nullopt;
  std::wstring value(256, L'\0');
  for (;;) {
    // A return of 0 means either "absent" or "empty"; only the last error
    // tells them apart.
    SetLastError(ERROR_SUCCESS);
    const DWORD n =
        GetEnvironmentVariableW(wide_name->c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return win32::narrow(value);
    }
    value.assign(n, L'\0');  // n counts the terminating null here
  }
}

namespace {

void write_handle(DWORD which, std::string_view bytes) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

}  // namespace

void write_stdout(std::string_view bytes) { write_handle(STD_OUTPUT_HANDLE, bytes); }
void write_stderr(std::string_view bytes) { write_handle(STD_ERROR_HANDLE, bytes); }

}  // namespace platform
