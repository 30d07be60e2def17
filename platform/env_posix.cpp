#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/env.h"

namespace platform {

std::optional<std::string> environment_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

namespace {

void write_fd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void write_stdout(std::string_view bytes) { write_fd(1, bytes); }
void write_stderr(std::string_view bytes) { write_fd(2, bytes); }

}  // namespace platform
