// Helpers shared by the Windows implementations of the platform services.
// Included only by *_win32.cpp files.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

// WTF-8 to UTF-16; none when the text is not WTF-8.
std::optional<std::wstring> widen(std::string_view s);

// UTF-16 (possibly with lone surrogates) to WTF-8.
std::string narrow(std::wstring_view s);

// A path for the wide file APIs: as given, or, when its full form
// (GetFullPathNameW) is long, the verbatim form of that, so that folders
// deeper than MAX_PATH work without the system-wide opt-in. None when the
// text is not WTF-8.
std::optional<std::wstring> widen_path(std::string_view path);

// What widen_path gives for `given`, whose full form is `full` (none when it
// could not be made): `given` while `full` fits every file API, otherwise the
// verbatim form of `full` ("\\?\C:\..." or "\\?\UNC\server\share\..."). A
// path already verbatim or in the device namespace is left as it is.
std::wstring file_api_form(const std::wstring& given, const std::optional<std::wstring>& full);

// GetFullPathNameW of `path`; none when it fails.
std::optional<std::wstring> full_path(const std::wstring& path);

// `path` without a leading "\\?\" ("\\?\UNC\" becomes "\\").
std::wstring without_verbatim_prefix(const std::wstring& path);

// A HANDLE closed at destruction; move-only.
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE h) : h_(h) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& o) noexcept : h_(o.release()) {}
  ScopedHandle& operator=(ScopedHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  ~ScopedHandle() { reset(); }

  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void reset(HANDLE h = nullptr) {
    if (valid()) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace platform::win32
