// Times the building of the window's font atlas, as the first frame and a
// rebuild for new letters pay it, and prints the atlas's size. Native, or the
// Windows build under Wine (bench/window_fonts.py runs both).
#if defined(_WIN32)
#include <windows.h>
#endif

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

#include "imgui.h"
#include "window/text_and_pictures/glyph_coverage.h"
#include "window/ui/look.h"

using namespace korvel;

namespace {

// Processor time of the process, in milliseconds: on a shared machine, wall
// time mostly measures the neighbours. (Windows's clock() is wall time.)
double processor_ms() {
#if defined(_WIN32)
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
#else
  return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
}

struct Clock {
  using time_point = double;
  static time_point now() { return processor_ms(); }
};

double ms_since(Clock::time_point start) { return Clock::now() - start; }

// What a renderer does before its first frame: the atlas as RGBA pixels.
void upload_size(int& width, int& height) {
  unsigned char* pixels = nullptr;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  constexpr int kRuns = 9;
  ImGui::CreateContext();
  int width = 0, height = 0;

  // The median time of building the atlas with the letters covered so far.
  auto median_build = [&width, &height] {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
      const auto start = Clock::now();
      look::apply(1.0f);
      upload_size(width, height);
      times.push_back(ms_since(start));
    }
    return median(times);
  };

  const double base = median_build();
  std::printf(
      "atlas, window's own letters: %d x %d, built in %.1f ms of processor time (median of %d)\n",
      width, height, base, kRuns);

  // A folder under a Russian user's profile holding a Chinese folder name.
  const std::vector<std::string_view> texts{"C:\\Users\\Пользователь\\Рабочий стол\\软件\\KORVEL"};
  const auto start = Clock::now();
  const bool rebuilt = look::cover(texts);
  upload_size(width, height);
  std::printf("first Cyrillic and Chinese letters: %s in %.1f ms, atlas %d x %d\n",
              rebuilt ? "rebuilt" : "NOT rebuilt", ms_since(start), width, height);
  int letters = 0, drawn = 0;
  for (char32_t c : drawn_code_points(texts[0])) {
    if (in_base_ranges(c)) continue;
    ++letters;
    drawn += look::fonts().text->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
  }
  std::printf("new letters drawn: %d of %d (the Chinese ones need a system font)\n", drawn,
              letters);

  std::printf("rebuild with those letters: %.1f ms (median of %d)\n", median_build(), kRuns);
  ImGui::DestroyContext();
  return 0;
}
