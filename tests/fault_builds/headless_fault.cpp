// The unattended mode's own code with an installation that fails in ways a
// real one should not, for the end-to-end tests: what an exception escaping
// the installation (out of memory, for one) or a crash gives on standard
// output and as exit status.
//   headless_fault bad_alloc|runtime_error|other
//                  |access_violation|stack_overflow|in_page_error|terminate|abort
//                  |two_threads
// two_threads first writes kPipeFill bytes of "x" on standard output: in a
// pipe of that capacity that nobody reads yet, the crash line then waits
// for the reader, and the second crash comes while the first writes.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

#include <atomic>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/mman.h>
#endif

#include "platform/env.h"
#include "platform/startup.h"
#include "src/headless.h"

using namespace korvel;

namespace {

InstallOutcome throw_bad_alloc(const std::string&, ProgressCounter&, RepaintRequester&,
                               const StopRequest&) {
  throw std::bad_alloc();
}
InstallOutcome throw_runtime_error(const std::string&, ProgressCounter&, RepaintRequester&,
                                   const StopRequest&) {
  throw std::runtime_error("disque introuvable");
}
InstallOutcome throw_other(const std::string&, ProgressCounter&, RepaintRequester&,
                           const StopRequest&) {
  throw 42;
}

// An address in the first page, which no process has mapped. Not null: a
// sanitized build would stop a store through null itself, before the
// processor faults.
int* volatile g_nowhere = reinterpret_cast<int*>(16);

InstallOutcome access_violation(const std::string&, ProgressCounter&, RepaintRequester&,
                                const StopRequest&) {
  *g_nowhere = 1;
  return InstallSummary{};
}

// Each call keeps a page of its own alive across the next call, so the
// compiler can neither drop the frames nor turn the recursion into a loop;
// the flag, never cleared, is the way out the compiler cannot rule out.
volatile bool g_deeper = true;

__attribute__((noinline)) int recurse(volatile char* caller) {
  if (!g_deeper) return 0;
  volatile char frame[4096];
  frame[0] = static_cast<char>(caller[0] + 1);
  return recurse(frame) + frame[sizeof frame - 1];
}

InstallOutcome stack_overflow(const std::string&, ProgressCounter&, RepaintRequester&,
                              const StopRequest&) {
  volatile char start[1] = {0};
  return InstallSummary{static_cast<std::uint64_t>(recurse(start)), 0};
}

// What reading the package gives when its pages cannot be read back (the
// program on a network share that went away).
InstallOutcome in_page_error(const std::string&, ProgressCounter&, RepaintRequester&,
                             const StopRequest&) {
#ifdef _WIN32
  // The record the memory manager gives: a read, its address, the status
  // of the failed read (STATUS_DEVICE_NOT_CONNECTED).
  const ULONG_PTR information[3] = {0, 0x10000, 0xC000009D};
  RaiseException(EXCEPTION_IN_PAGE_ERROR, EXCEPTION_NONCONTINUABLE, 3, information);
#else
  raise(SIGBUS);
#endif
  return InstallSummary{};
}

InstallOutcome terminate(const std::string&, ProgressCounter&, RepaintRequester&,
                         const StopRequest&) {
  std::terminate();
}

InstallOutcome abort_run(const std::string&, ProgressCounter&, RepaintRequester&,
                         const StopRequest&) {
  std::abort();
}

// A page of memory that cannot be read.
const volatile int* unreadable_page() {
#ifdef _WIN32
  return static_cast<const volatile int*>(
      VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
#else
  return static_cast<const volatile int*>(
      mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
#endif
}

// Two threads that read the same unreadable page at the same moment, as the
// installation and the thread that inflates ahead of it may on a package
// whose pages can no longer be read: still one line, whole.
constexpr std::size_t kPipeFill = 65536;
std::atomic<int> g_at_the_page{0};
volatile int g_sink = 0;

void read_with_the_other(const volatile int* page) {
  ++g_at_the_page;
  while (g_at_the_page.load() < 2) {
  }
  g_sink = *page;
}

InstallOutcome two_threads(const std::string&, ProgressCounter&, RepaintRequester&,
                           const StopRequest&) {
  const volatile int* page = unreadable_page();
  platform::write_stdout(std::string(kPipeFill, 'x'));
  std::thread other(read_with_the_other, page);
  read_with_the_other(page);
  other.join();
  return InstallSummary{};
}

struct Case {
  const char* name;
  InstallFunction install;
};

constexpr Case kCases[] = {
    {"bad_alloc", throw_bad_alloc},
    {"runtime_error", throw_runtime_error},
    {"other", throw_other},
    {"access_violation", access_violation},
    {"stack_overflow", stack_overflow},
    {"in_page_error", in_page_error},
    {"terminate", terminate},
    {"abort", abort_run},
    {"two_threads", two_threads},
};

}  // namespace

int main(int argc, char** argv) {
  platform::prepare_process();
  if (argc != 2) return 2;
  for (const Case& c : kCases) {
    if (std::strcmp(argv[1], c.name) == 0) return run_headless("KORVEL", c.install);
  }
  return 2;
}
