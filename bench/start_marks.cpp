// The installer noting when each step of its window's start is first
// reached, for bench/wine.py: KORVEL_BENCH_MARKS=<file> receives a line
// "created <microseconds since 1970>" for the process's creation, then one
// "<step> <microseconds since the creation>" per step. Everything else is the
// installer's own code, its services included.
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/env.h"
#include "platform/win32_util.h"
#include "window/win32/start_marks.h"

namespace korvel {
namespace start_marks {

namespace {

std::uint64_t microseconds(const FILETIME& t) {
  return ((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime) / 10;
}

// FILETIME counts from 1601; Unix time from 1970.
constexpr std::uint64_t kUnixEpoch = 11644473600ull * 1000000ull;

void write(const std::string& line) {
  static const auto path = platform::environment_variable("KORVEL_BENCH_MARKS");
  if (!path) return;
  const auto wide = platform::win32::widen(*path);
  if (!wide) return;
  HANDLE file = CreateFileW(wide->c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            0, nullptr);
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

void reached(Mark mark) {
  static constexpr std::array<const char*, 9> kNames = {
      "window_mode",   "window_made",       "font_atlas_built", "device_made", "shaders_compiled",
      "pipeline_made", "font_texture_made", "frame_presented",  "window_shown"};
  static std::array<bool, 9> seen{};
  const auto index = static_cast<std::size_t>(mark);
  if (seen[index]) return;
  seen[index] = true;
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  if (mark == Mark::kWindowMode) {
    write("created " + std::to_string(microseconds(created) - kUnixEpoch) + "\r\n");
  }
  write(std::string(kNames[index]) + " " +
        std::to_string(microseconds(now) - microseconds(created)) + "\r\n");
}

}  // namespace start_marks
}  // namespace korvel
