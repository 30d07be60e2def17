#include "engine/package_format.h"

namespace package_format {

bool name_is_safe(std::string_view name) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      const std::string_view component = name.substr(start, i - start);
      if (component.empty() || component == ".." || component.find(':') != std::string_view::npos) {
        return false;
      }
      start = i + 1;
    }
  }
  return true;
}

}  // namespace package_format
