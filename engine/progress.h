// What an installation shares with the window that started it, beside its
// outcome: how far it has got, and whether the window asks it to stop.
#pragma once

#include <atomic>
#include <cstdint>

// Bytes of package contents dealt with so far by the running (or last)
// installation, shared by the window and a worker (through a std::shared_ptr).
// Relaxed atomics: the value is only displayed; the outcome travels under a
// lock.
class ProgressCounter {
 public:
  std::uint64_t load() const { return value_.load(std::memory_order_relaxed); }
  void store(std::uint64_t v) { value_.store(v, std::memory_order_relaxed); }
  void add(std::uint64_t v) { value_.fetch_add(v, std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> value_{0};
};

// The window was closed while an installation runs: the installation stops
// at the next boundary between two files, never in the middle of one, and
// the process ends once it has. Set by any thread, read by the installation
// between its records; once set it stays set.
class StopRequest {
 public:
  void request() { requested_.store(true, std::memory_order_relaxed); }
  bool requested() const { return requested_.load(std::memory_order_relaxed); }

  // One that is never requested: for the installations nobody can stop (the
  // unattended mode, tools, tests).
  static const StopRequest& never() {
    static const StopRequest nobody;
    return nobody;
  }

 private:
  std::atomic<bool> requested_{false};
};
