// A lock with a condition to wait on, for two threads that hand work to each
// other (the package inflated ahead of the installation that writes it). On
// Windows the slim lock and condition variable: under Wine they need no call
// to Wine's server, where std::mutex and std::condition_variable (winpthreads,
// over the system's semaphores) make one at every contended lock, wait and
// wake, hundreds per installation.
#pragma once

#include <memory>

namespace platform {

class Monitor {
 public:
  Monitor();
  ~Monitor();
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  // Lockable, so std::lock_guard and std::unique_lock take it; not
  // recursive.
  void lock();
  void unlock();

  // With the lock held: sleeps until `done()` holds, the lock released while
  // asleep and held again whenever `done` is asked.
  template <typename Predicate>
  void wait_until(Predicate done) {
    while (!done()) wait();
  }

  // Wakes every thread waiting in wait_until, to ask its `done` again.
  void notify_all();

 private:
  // Releases the lock, sleeps until notify_all() (or for no reason), takes
  // the lock again.
  void wait();

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
