#include "tools/product_names.h"

#include <algorithm>
#include <cstring>

#include "engine/package_format.h"
#include "platform/text.h"

namespace product_names {

namespace {

// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 (also with the
// superscript digits 1 to 3), in any case, alone or before an extension:
// Windows opens the device instead of a file of that name.
bool is_reserved_device_name(const std::string& name) {
  const std::string base = platform::ascii_lower(name.substr(0, name.find('.')));
  if (base == "con" || base == "prn" || base == "aux" || base == "nul") {
    return true;
  }
  if (base.compare(0, 3, "com") != 0 && base.compare(0, 3, "lpt") != 0) {
    return false;
  }
  const std::string digit = base.substr(3);
  return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" ||
         digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// Why one component of a path cannot be installed on Windows, or "" if fine.
std::string component_problem(const std::string& name) {
  if (name.empty()) {
    return "empty name";
  }
  if (name == "." || name == "..") {
    return "\".\" or \"..\"";
  }
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || std::strchr("\\:<>\"|?*", ch) != nullptr) {
      return "character not allowed in Windows names";
    }
  }
  if (!platform::is_valid_utf8(name)) {
    return "not UTF-8";
  }
  if (is_reserved_device_name(name)) {
    return "reserved device name in Windows";
  }
  if (name.back() == ' ' || name.back() == '.') {
    return "ends with a space or a period";
  }
  return "";
}

}  // namespace

std::string path_problem(const std::string& path) {
  if (path.size() > package_format::kMaxNameBytes) {
    return "longer than 65535 bytes";
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string problem = component_problem(path.substr(start, slash - start));
    if (!problem.empty()) {
      return problem;
    }
    if (slash == std::string::npos) {
      break;
    }
    start = slash + 1;
  }
  if (!package_format::name_is_safe(path)) {
    return "refused by the installer";
  }
  return "";
}

bool byte_less(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

}  // namespace product_names
