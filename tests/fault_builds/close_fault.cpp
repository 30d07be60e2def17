// The unattended mode's own code, installing the built-in package as the
// installer does, with closes that fail on demand, for the end-to-end tests:
// a close that the system refuses cannot be provoked (Wine's CloseHandle
// never fails on a file it wrote).
//   KORVEL_SETUP_SANS_FENETRE=<folder>   the target, as for the installer
//   KORVEL_TEST_FERMETURE=<name>|<name>...
//        the close of each file of that name (its last one) closes it, then
//        fails with an I/O device error (EIO; ERROR_IO_DEVICE on Windows).
//        With more than one name, the first name's close fails only once
//        another has, or after 10 s.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_util.h"
#else
#include <unistd.h>

#include <cerrno>
#endif

#include "engine/embedded_package.h"
#include "engine/install.h"
#include "platform/env.h"
#include "platform/startup.h"
#include "src/headless.h"

namespace {

#ifdef _WIN32
constexpr int kFailure = ERROR_IO_DEVICE;
#else
constexpr int kFailure = EIO;
#endif

std::vector<std::string> g_failing;
std::atomic<bool> g_one_failed{false};

std::string name_of(const platform::FileHandle& file) {
#ifdef _WIN32
  wchar_t path[32768];
  const DWORD n = GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(file.get()), path, 32768,
                                            FILE_NAME_NORMALIZED);
  if (n == 0 || n >= 32768) return {};
  return platform::win32::narrow(std::filesystem::path(std::wstring(path, n)).filename().wstring());
#else
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(file.get());
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
  if (n <= 0) return {};
  return std::filesystem::path(std::string(path, static_cast<std::size_t>(n))).filename().string();
#endif
}

platform::MaybeFileError close_failing(platform::FileHandle file) {
  const std::string name = name_of(file);
  if (auto error = platform::close_file(std::move(file))) return error;
  for (std::size_t i = 0; i < g_failing.size(); ++i) {
    if (g_failing[i] != name) continue;
    for (int waited = 0; i == 0 && g_failing.size() > 1 && !g_one_failed && waited < 10000;
         waited += 5) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    g_one_failed = true;
    return platform::FileError::system(kFailure);
  }
  return std::nullopt;
}

InstallOutcome install_with_failing_closes(const std::string& target, ProgressCounter& progress,
                                           RepaintRequester& repaint, const StopRequest& stop) {
  FileClosing closing = FileClosing::of_this_build();
  closing.close = close_failing;
  return install_package(embedded_package(), target, progress, repaint, stop,
                         platform::link_rule_of_this_process(), closing);
}

}  // namespace

int main() {
  platform::prepare_process();
  const auto target = platform::environment_variable(korvel::kHeadlessVariable);
  if (!target) return 2;
  const std::string names = platform::environment_variable("KORVEL_TEST_FERMETURE").value_or("");
  for (std::size_t start = 0; start <= names.size();) {
    std::size_t end = names.find('|', start);
    if (end == std::string::npos) end = names.size();
    if (end > start) g_failing.push_back(names.substr(start, end - start));
    start = end + 1;
  }
  return korvel::run_headless(*target, install_with_failing_closes);
}
