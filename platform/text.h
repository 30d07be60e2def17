// Text helpers of every platform layer. Portable code keeps paths and messages
// as std::string: on POSIX the system's raw bytes; on Windows WTF-8, UTF-8
// extended so that a lone UTF-16 surrogate (which Windows allows in file names
// and environment values) survives the round trip to UTF-16 and back.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// True when `s` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view s);

// UTF-16 to WTF-8; lone surrogates are kept (encoded as three bytes).
std::string wtf8_from_utf16(std::u16string_view s);

// WTF-8 to UTF-16. Returns false (and leaves `out` unspecified) when `s` is
// not WTF-8, for example raw Latin-1 bytes.
bool utf16_from_wtf8(std::string_view s, std::u16string& out);

// Well-formed UTF-8 for showing to a person: every byte sequence that is not
// UTF-8 (lone surrogates included) becomes U+FFFD.
std::string lossy_utf8(std::string_view s);

// `s` with the ASCII letters A to Z made lower-case; every other byte as it is.
std::string ascii_lower(std::string_view s);

// Removes characters of the Unicode White_Space property from both ends of a
// UTF-8 string; invalid bytes are never removed.
std::string trim_unicode_whitespace(std::string_view s);

// Fills the "{}" places of a message template, in order:
// format_message("a {} b {}", "x", "y") == "a x b y". Values are texts;
// counts are passed as std::to_string(n) (plain decimal digits).
template <typename... Values>
std::string format_message(std::string_view templ, const Values&... values) {
  std::string out;
  std::string_view rest = templ;
  const auto fill_next = [&](std::string_view value) {
    const auto at = rest.find("{}");
    if (at == std::string_view::npos) return;
    out.append(rest.substr(0, at));
    out.append(value);
    rest.remove_prefix(at + 2);
  };
  (fill_next(std::string_view(values)), ...);
  out.append(rest);
  return out;
}

}  // namespace platform
