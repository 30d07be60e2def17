#include "platform/win32_util.h"

#include "platform/text.h"

namespace platform::win32 {

std::optional<std::wstring> widen(std::string_view s) {
  std::u16string u16;
  if (!platform::utf16_from_wtf8(s, u16)) return std::nullopt;
  return std::wstring(u16.begin(), u16.end());
}

std::string narrow(std::wstring_view s) {
  return platform::wtf8_from_utf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(s.data()), s.size()));
}

std::optional<std::wstring> full_path(const std::wstring& path) {
  if (path.empty()) return std::nullopt;
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::wstring full(needed, L'\0');
  const DWORD got = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (got == 0 || got >= needed) return std::nullopt;
  full.resize(got);
  return full;
}

std::wstring file_api_form(const std::wstring& given, const std::optional<std::wstring>& full) {
  // Up to this length every API takes the plain form (a folder's path is
  // limited to MAX_PATH less room for an 8.3 file name: CreateDirectory).
  constexpr size_t kPlainLimit = 247;
  if (given.rfind(L"\\\\?\\", 0) == 0 || given.rfind(L"\\\\.\\", 0) == 0) return given;
  if (!full || full->size() <= kPlainLimit) return given;
  if (full->rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full->substr(2);
  return L"\\\\?\\" + *full;
}

std::optional<std::wstring> widen_path(std::string_view path) {
  auto wide = widen(path);
  if (!wide) return std::nullopt;
  // Measured once resolved: a short relative path under a deep current
  // folder is long too.
  return file_api_form(*wide, full_path(*wide));
}

std::wstring without_verbatim_prefix(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

}  // namespace platform::win32
