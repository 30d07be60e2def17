#include <cstdio>

#include "platform/error.h"
#include "platform/win32_util.h"

namespace platform {
namespace {

// The system's message for `code`, without the line break it ends with;
// empty when the system has none.
std::string system_message(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message;
  if (length > 0 && buffer != nullptr) message.assign(buffer, length);
  if (buffer != nullptr) LocalFree(buffer);
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.pop_back();
  }
  return win32::narrow(message);
}

}  // namespace

std::string os_error_text(int code) {
  std::string message = system_message(static_cast<DWORD>(code));
  if (message.empty()) message = "Unknown error";
  return message + " (os error " + std::to_string(static_cast<unsigned>(code)) + ")";
}

std::string hresult_text(std::int32_t hr) {
  char code[32];
  std::snprintf(code, sizeof code, "HRESULT 0x%08lX",
                static_cast<unsigned long>(static_cast<std::uint32_t>(hr)));
  const std::string message = system_message(static_cast<DWORD>(hr));
  if (message.empty()) return std::string("(") + code + ")";
  return message + " (" + code + ")";
}

}  // namespace platform
