// The unattended mode's own code with an installation that throws, for the
// end-to-end tests: what an exception escaping the installation (out of
// memory, for one) gives on standard output and as exit status.
//   headless_fault bad_alloc|runtime_error|other
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/env.h"
#include "platform/startup.h"
#include "src/headless.h"

namespace {

InstallOutcome throw_bad_alloc(const std::string&, ProgressCounter&, RepaintRequester&) {
  throw std::bad_alloc();
}
InstallOutcome throw_runtime_error(const std::string&, ProgressCounter&, RepaintRequester&) {
  throw std::runtime_error("disque introuvable");
}
InstallOutcome throw_other(const std::string&, ProgressCounter&, RepaintRequester&) { throw 42; }

}  // namespace

int main(int argc, char** argv) {
  platform::prepare_process();
  if (argc != 2) return 2;
  InstallFunction install = nullptr;
  if (std::strcmp(argv[1], "bad_alloc") == 0) install = throw_bad_alloc;
  if (std::strcmp(argv[1], "runtime_error") == 0) install = throw_runtime_error;
  if (std::strcmp(argv[1], "other") == 0) install = throw_other;
  if (install == nullptr) return 2;
  return run_headless("KORVEL", install);
}
