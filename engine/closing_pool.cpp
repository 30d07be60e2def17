#include "engine/closing_pool.h"

#include <algorithm>
#include <mutex>
#include <system_error>

FileClosing FileClosing::of_this_build() {
#ifdef KORVEL_CLOSE_IN_PLACE
  return {0, platform::close_file};
#else
  // The count is 0 where the system does not tell it. Past 8 threads the
  // scanner, not the installer, is what waits.
  const std::size_t processors = std::thread::hardware_concurrency();
  return {std::clamp<std::size_t>(processors, 2, 8), platform::close_file};
#endif
}

ClosingPool::ClosingPool(FileClosing how) : how_(how) { threads_.reserve(how_.threads); }

ClosingPool::~ClosingPool() {
  finish();
  {
    std::lock_guard<platform::Monitor> lock(monitor_);
    stopping_ = true;
  }
  monitor_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ClosingPool::note(const Waiting& waiting, platform::MaybeFileError error) {
  if (!error) return;
  if (!failure_ || waiting.order < failure_order_) {
    failure_ = FailedClose{waiting.shown, std::move(*error)};
    failure_order_ = waiting.order;
  }
  failed_.store(true, std::memory_order_relaxed);
}

void ClosingPool::hand_over(platform::FileHandle file, std::string shown) {
  Waiting waiting{std::move(file), std::move(shown), handed_over_++};
  if (how_.threads == 0) {
    platform::MaybeFileError error = how_.close(std::move(waiting.file));
    std::lock_guard<platform::Monitor> lock(monitor_);
    note(waiting, std::move(error));
    return;
  }
  std::unique_lock<platform::Monitor> lock(monitor_);
  if (waiting_.size() >= kWaiting) {
    hander_waits_ = true;
    monitor_.wait_until([this] { return waiting_.size() < kWaiting; });
    hander_waits_ = false;
  }
  waiting_.push_back(std::move(waiting));
  // Files that close fast (no scanner) are not worth a thread's waking
  // each: natively that made the installation 7 % slower.
  if (waiting_.size() >= kWakeAt) set_to_work(lock);
}

void ClosingPool::set_to_work(std::unique_lock<platform::Monitor>& lock) {
  // A thread more while fewer are free than files wait: a free one takes
  // one file, and that file's close may be long.
  const bool start = waiting_.size() > free_ && threads_.size() < how_.threads;
  if (start) ++free_;
  const bool wake = sleeping_ > 0;
  lock.unlock();
  if (start) {
    try {
      threads_.emplace_back([this] { close_until_stopped(); });
    } catch (const std::system_error&) {
      lock.lock();
      --free_;
      lock.unlock();
      if (threads_.empty()) close_waiting_here();
    }
  }
  if (wake) monitor_.notify_all();
  lock.lock();
}

void ClosingPool::close_waiting_here() {
  std::unique_lock<platform::Monitor> lock(monitor_);
  while (!waiting_.empty()) {
    Waiting waiting = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    platform::MaybeFileError error = how_.close(std::move(waiting.file));
    lock.lock();
    note(waiting, std::move(error));
  }
}

void ClosingPool::close_until_stopped() {
  for (;;) {
    Waiting waiting;
    bool wake = false;
    {
      std::lock_guard<platform::Monitor> lock(monitor_);
      ++sleeping_;
      monitor_.wait_until([this] { return stopping_ || !waiting_.empty(); });
      --sleeping_;
      if (waiting_.empty()) return;
      waiting = std::move(waiting_.front());
      waiting_.pop_front();
      --free_;
      ++closing_;
      wake = hander_waits_;
    }
    if (wake) monitor_.notify_all();
    platform::MaybeFileError error = how_.close(std::move(waiting.file));
    {
      std::lock_guard<platform::Monitor> lock(monitor_);
      note(waiting, std::move(error));
      --closing_;
      ++free_;
      wake = hander_waits_;
    }
    if (wake) monitor_.notify_all();
  }
}

std::optional<FailedClose> ClosingPool::finish() {
  std::unique_lock<platform::Monitor> lock(monitor_);
  if (!waiting_.empty()) set_to_work(lock);
  hander_waits_ = true;
  monitor_.wait_until([this] { return waiting_.empty() && closing_ == 0; });
  hander_waits_ = false;
  return failure_;
}
