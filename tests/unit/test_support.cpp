#include "test_support.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/target_tree.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace test {

int RecordingRepaint::at_once() const {
  int n = 0;
  for (const Request& r : requests()) n += r.at_once ? 1 : 0;
  return n;
}

std::vector<std::chrono::nanoseconds> RecordingRepaint::delays() const {
  std::vector<std::chrono::nanoseconds> out;
  for (const Request& r : requests()) {
    if (!r.at_once) out.push_back(r.delay);
  }
  return out;
}

ScratchDir::ScratchDir() {
  static std::atomic<int> counter{0};
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("korvel-test-" +
                    std::to_string(
#ifdef _WIN32
                        static_cast<long>(::_getpid())
#else
                        static_cast<long>(::getpid())
#endif
                            ) +
                    "-" + std::to_string(counter++));
    if (std::filesystem::create_directory(path_)) break;
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Read-only files left by a test would stop the removal on Windows.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::str() const {
  const auto u8 = path_.u8string();
  return std::string(u8.begin(), u8.end());
}

std::string ScratchDir::sub(const std::string& relative) const {
  std::string native = relative;
  for (char& c : native) {
    if (c == '/') c = platform::kPathSeparator;
  }
  return platform::path_join(str(), native);
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::filesystem::path& p, const std::string& contents) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << contents;
}

bool read_only_files_are_enforced() {
  // Ask the system rather than guess: root ignores the permission bits on
  // Linux, and so does Wine, which maps the read-only attribute onto them,
  // when it runs as root.
  static const bool enforced = [] {
    ScratchDir scratch;
    const auto probe = scratch.path() / "lecture-seule";
    write_file(probe, "x");
    std::filesystem::permissions(
        probe, std::filesystem::perms::all & ~std::filesystem::perms::owner_write &
                   ~std::filesystem::perms::group_write & ~std::filesystem::perms::others_write);
    platform::TargetTree tree(scratch.str(), platform::LinkRule::kStandardUser);
    platform::FileWriter writer;
    return tree.make_folder("").has_value() ||
           tree.replace_file("lecture-seule", writer).has_value();
  }();
  return enforced;
}

}  // namespace test
