#include "engine/embedded_package.h"

#include "package_info.h"

// Both symbols come from the assembler file that includes the package bytes.
extern "C" const std::uint8_t korvel_package_begin[];
extern "C" const std::uint8_t korvel_package_end[];

std::span<const std::uint8_t> embedded_package() {
  return {korvel_package_begin,
          static_cast<std::size_t>(korvel_package_end - korvel_package_begin)};
}

InstallOutcome install_built_in_package(const std::string& target, ProgressCounter& progress,
                                        RepaintRequester& repaint, const StopRequest& stop) {
  return install_checked_package(embedded_package(), {kPackageDigestHigh, kPackageDigestLow},
                                 target, progress, repaint, stop);
}
