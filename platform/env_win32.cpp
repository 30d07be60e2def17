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

void write_bytes(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

// A console takes UTF-16 and shows it whatever its code page; bytes written
// to it would be read in that code page (850 or 437 for a French or English
// cmd), which turns "é" into two letters.
void write_console(HANDLE h, std::string_view bytes) {
  std::wstring text;
  if (auto wide = win32::widen(bytes)) {
    text = std::move(*wide);
  } else {
    // Not WTF-8: the system's decoder shows what it cannot read as U+FFFD.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0) return;
    text.assign(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
  }
  // In pieces the console can take at once, never splitting a surrogate pair.
  constexpr size_t kPiece = 8192;
  std::wstring_view rest = text;
  while (!rest.empty()) {
    size_t n = rest.size() < kPiece ? rest.size() : kPiece;
    if (n < rest.size() && IS_HIGH_SURROGATE(rest[n - 1])) --n;
    DWORD written = 0;
    if (!WriteConsoleW(h, rest.data(), static_cast<DWORD>(n), &written, nullptr) || written == 0) {
      return;
    }
    rest.remove_prefix(written);
  }
}

void write_handle(DWORD which, std::string_view bytes) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  // A file or a pipe gets the UTF-8 bytes exactly: the callers read them so.
  DWORD mode = 0;
  if (GetConsoleMode(h, &mode)) {
    write_console(h, bytes);
  } else {
    write_bytes(h, bytes);
  }
}

}  // namespace

void write_stdout(std::string_view bytes) { write_handle(STD_OUTPUT_HANDLE, bytes); }
void write_stderr(std::string_view bytes) { write_handle(STD_ERROR_HANDLE, bytes); }

}  // namespace platform
