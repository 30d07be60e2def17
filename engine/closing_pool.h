// The files an installation has written, closed on threads of their own
// while the next files are inflated and written: on Windows the close of a
// file just written waits while the virus scanner reads it (milliseconds a
// file, against well under one for writing a small one).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"
#include "platform/monitor.h"

// How an installation closes its files: on how many threads (none: each
// file where it was written, at once), and with what.
struct FileClosing {
  using Close = platform::MaybeFileError (*)(platform::FileHandle);
  std::size_t threads = 0;
  Close close = platform::close_file;

  // This build's: one thread per processor, at least 2 and at most 8, with
  // platform::close_file; no thread in a build made with
  // KORVEL_CLOSE_IN_PLACE (for the benchmark).
  static FileClosing of_this_build();
};

// A close that failed: the file, as a message shows it, and why.
struct FailedClose {
  std::string shown;
  platform::FileError error;
};

// Closes the files handed over to it, in any order, on threads of its own
// started as needed, while the thread that hands them over goes on. It holds
// only their handles: at most FileClosing::threads files being closed and
// kWaiting more waiting. One thread hands over, asks failed() and finishes.
class ClosingPool {
 public:
  static constexpr std::size_t kWaiting = 8;
  // How many files wait before a thread is set to them (all that wait, in
  // finish()).
  static constexpr std::size_t kWakeAt = 4;

  explicit ClosingPool(FileClosing how);
  // Waits for every close handed over, as finish() does.
  ~ClosingPool();
  ClosingPool(const ClosingPool&) = delete;
  ClosingPool& operator=(const ClosingPool&) = delete;

  // Hands over the open `file`, which a message names `shown` if its close
  // fails; waits while kWaiting files wait already. Without threads (none
  // asked for, or none the system would start), closes it here.
  void hand_over(platform::FileHandle file, std::string shown);

  // Whether a close handed over has failed by now.
  bool failed() const { return failed_.load(std::memory_order_relaxed); }

  // Waits until every file handed over is closed; then the failure of the
  // first of them, in the order handed over, whose close failed.
  std::optional<FailedClose> finish();

 private:
  struct Waiting {
    platform::FileHandle file;
    std::string shown;
    std::uint64_t order = 0;
  };

  // A thread of the pool: closes what waits until the pool goes.
  void close_until_stopped();
  // Keeps the failure of `waiting`'s close if it is the first in order so
  // far; with the monitor held.
  void note(const Waiting& waiting, platform::MaybeFileError error);
  // Wakes a thread for the files that wait, or starts one; with `lock`
  // held, which it lets go meanwhile.
  void set_to_work(std::unique_lock<platform::Monitor>& lock);
  // Closes on this thread the files that wait: the system would start no
  // thread to take them.
  void close_waiting_here();

  const FileClosing how_;
  std::uint64_t handed_over_ = 0;     // the handing thread's own
  std::vector<std::thread> threads_;  // the handing thread's own

  // Under the monitor: the files that wait; how many threads take none now
  // (`free_`), how many of those sleep and how many close one; whether the
  // handing thread waits (for room, or for the last close), whether the
  // pool goes; the first failure in order.
  platform::Monitor monitor_;
  std::deque<Waiting> waiting_;
  std::size_t free_ = 0;
  std::size_t sleeping_ = 0;
  std::size_t closing_ = 0;
  bool hander_waits_ = false;
  bool stopping_ = false;
  std::optional<FailedClose> failure_;
  std::uint64_t failure_order_ = 0;

  std::atomic<bool> failed_{false};
};
