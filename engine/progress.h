// Bytes of package contents dealt with so far by the running (or last)
// installation.
#pragma once

#include <atomic>
#include <cstdint>

// Shared between the window and an installation worker (hold it through a
// std::shared_ptr). Plain atomic operations with no ordering towards other
// data: the value is only displayed; the outcome travels under a lock.
class ProgressCounter {
 public:
  std::uint64_t load() const { return value_.load(std::memory_order_relaxed); }
  void store(std::uint64_t v) { value_.store(v, std::memory_order_relaxed); }
  void add(std::uint64_t v) { value_.fetch_add(v, std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> value_{0};
};
