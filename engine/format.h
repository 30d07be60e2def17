// Fills the "{}" places of a message template, in order.
#pragma once

#include <string>
#include <string_view>

namespace detail {
inline void fill_next(std::string& out, std::string_view& rest, std::string_view value) {
  const auto at = rest.find("{}");
  if (at == std::string_view::npos) return;
  out.append(rest.substr(0, at));
  out.append(value);
  rest.remove_prefix(at + 2);
}
}  // namespace detail

// format_message("a {} b {}", "x", "y") == "a x b y". Values are texts;
// counts are passed as std::to_string(n) (plain decimal digits).
template <typename... Values>
std::string format_message(std::string_view templ, const Values&... values) {
  std::string out;
  std::string_view rest = templ;
  (detail::fill_next(out, rest, std::string_view(values)), ...);
  out.append(rest);
  return out;
}
