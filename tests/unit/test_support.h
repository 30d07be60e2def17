// What the unit tests share: small packages built inside the tests, scratch
// folders, the figures of the sample package and a fake RepaintRequester.
// The GUI context with no window is in headless_gui.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "package_builder.h"

#include "engine/repaint.h"
#include "platform/target_tree.h"

namespace test {

// Figures of the shipped package (and of the stand-in the build generates):
// the sum of its file sizes, its files, and the size of vantorel.exe.
inline constexpr std::uint64_t kSampleTotalBytes = 89457657;
inline constexpr std::uint64_t kSampleFiles = 420;
inline constexpr std::uint64_t kSampleProgramBytes = 71476224;

// A fresh empty folder, removed with its contents at destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }
  // The folder as the installer's portable code names it.
  std::string str() const;
  // `relative` ("/" separated) below the folder, as the installer would name it.
  std::string sub(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& contents);

// Whether this platform refuses a write to a read-only file for this user
// (root on Linux ignores the permission bits).
bool read_only_files_are_enforced();

// Records every request for a frame; safe to call from any thread.
// `on_request`, when set, runs at each request, on the requesting thread.
class RecordingRepaint : public RepaintRequester {
 public:
  struct Request {
    bool at_once;
    std::chrono::nanoseconds delay;  // zero for a request at once
  };
  void request_repaint() override { record({true, {}}); }
  void request_repaint_after(std::chrono::nanoseconds delay) override { record({false, delay}); }

  std::vector<Request> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  int at_once() const;
  std::vector<std::chrono::nanoseconds> delays() const;

  std::function<void()> on_request;

 private:
  void record(Request request) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    if (on_request) on_request();
  }
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
};

}  // namespace test

namespace platform {
// How the test listings name the rule an installation runs under.
inline void PrintTo(LinkRule rule, std::ostream* out) {
  *out << (rule == LinkRule::kStandardUser ? "a standard user's" : "an elevated one");
}
}  // namespace platform
