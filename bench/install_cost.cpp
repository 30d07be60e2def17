// What checking the package's digest adds to an installation. One run per
// process, so that the package's pages are touched for the first time as in a
// real installation:
//
//   korvel_install_cost checked <target>    the installation as the program runs it
//   korvel_install_cost unchecked <target>  the same without the check
//   korvel_install_cost check               the check alone, twice: the second
//                                           time the package's pages are mapped
//
// Prints the time taken inside the process, in milliseconds: the wall-clock
// time, then the processor time (less disturbed by other work on the machine;
// with the Windows C runtime, clock() counts wall-clock time).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <variant>

#include "engine/embedded_package.h"
#include "engine/install.h"
#include "package_info.h"

namespace {

class NoRepaint : public RepaintRequester {
 public:
  void request_repaint() override {}
  void request_repaint_after(std::chrono::nanoseconds) override {}
};

}  // namespace

int main(int argc, char** argv) {
  const bool check_only = argc == 2 && std::strcmp(argv[1], "check") == 0;
  const bool checked = argc == 3 && std::strcmp(argv[1], "checked") == 0;
  const bool unchecked = argc == 3 && std::strcmp(argv[1], "unchecked") == 0;
  if (!check_only && !checked && !unchecked) {
    std::fprintf(stderr, "usage: korvel_install_cost checked|unchecked <target> | check\n");
    return 2;
  }
  const auto package = embedded_package();
  const PackageDigest expected{kPackageDigestHigh, kPackageDigestLow};
  ProgressCounter progress;
  NoRepaint repaint;
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpu_start = std::clock();
  bool ok = true;
  if (check_only) {
    ok = package_digest(package.data(), package.size()) == expected;
    const double first_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double first_cpu_ms =
        1000.0 * static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    std::printf("%.3f %.3f ", first_ms, first_cpu_ms);
    const auto again = std::chrono::steady_clock::now();
    const std::clock_t cpu_again = std::clock();
    ok = ok && package_digest(package.data(), package.size()) == expected;
    std::printf(
        "%.3f %.3f\n",
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - again).count(),
        1000.0 * static_cast<double>(std::clock() - cpu_again) / CLOCKS_PER_SEC);
    return ok ? 0 : 1;
  } else {
    const InstallOutcome outcome =
        checked ? install_checked_package(package, expected, argv[2], progress, repaint,
                                          StopRequest::never())
                : install_package(package, argv[2], progress, repaint);
    ok = std::holds_alternative<InstallSummary>(outcome);
  }
  const double cpu_ms = 1000.0 * static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!ok) {
    std::fprintf(stderr, "korvel_install_cost: the installation failed\n");
    return 1;
  }
  std::printf("%.3f %.3f\n", ms, cpu_ms);
  return 0;
}
