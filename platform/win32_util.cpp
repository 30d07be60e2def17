#include "platform/win32_util.h"

#include "platform/text.h"

namespace platform::win32 {

std::optional<std::wstring> widen(std::string_view s) {
  std::u16string u16;
  if (!platform::utf16_from_wtf8(s, u16)) return std::nullopt;
  return std::wstring(u16.begin(), u16.end());
}

std::string narrow(std::wstring_view s) {
  return platform::wtf8_from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(s.data()), s.size()));
}

std::optional<std::wstring> widen_path(std::string_view path) {
  auto wide = widen(path);
  if (!wide) return std::nullopt;
  // Below this length every API accepts the plain form (folders are limited
  // to MAX_PATH minus room for an 8.3 file name).
  constexpr size_t kPlainLimit = 247;
  if (wide->size() <= kPlainLimit || wide->rfind(L"\\\\?\\", 0) == 0 ||
      wide->rfind(L"\\\\.\\", 0) == 0) {
    return wide;
  }
  const DWORD needed = GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  const DWORD got = GetFullPathNameW(wide->c_str(), needed, full.data(), nullptr);
  if (got == 0 || got >= needed) return wide;
  full.resize(got);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace platform::win32
