#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <exception>

#include "platform/crash.h"

namespace platform {

namespace {

constexpr size_t kPrefixCapacity = 255;
constexpr size_t kLineCapacity = kPrefixCapacity + 64;

// Made before any crash: the handlers copy, and allocate nothing.
char g_prefix[kPrefixCapacity];
size_t g_prefix_size = 0;

// The handlers run here, so that a stack overflow can still report.
alignas(16) char g_signal_stack[64 * 1024];

// The first thread to crash (its kernel thread id; 0 before any), the only
// one to write. Another thread's crash meanwhile waits for the end; a fault of
// the writer while it writes ends the process at once, without a second line.
std::atomic<pid_t> g_writer{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "used in a signal handler");

struct NamedSignal {
  int number;
  const char* text;  // "signal N (NAME)"
};

constexpr NamedSignal kSignals[] = {
    {SIGSEGV, "signal 11 (SIGSEGV)"},
    {SIGBUS, "signal 7 (SIGBUS)"},
    {SIGILL, "signal 4 (SIGILL)"},
    {SIGFPE, "signal 8 (SIGFPE)"},
    {SIGABRT, "abort"},
};
static_assert(SIGSEGV == 11 && SIGBUS == 7 && SIGILL == 4 && SIGFPE == 8,
              "the descriptions carry Linux's signal numbers");

void write_all(const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(1, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

// The line goes out in one piece, so that nothing cuts it; then status 1.
[[noreturn]] void end_with(const char* description) {
  const pid_t self = gettid();
  pid_t writer = 0;
  if (!g_writer.compare_exchange_strong(writer, self) && writer != self) {
    for (;;) pause();  // the writer ends the process
  }
  if (writer == 0) {
    char line[kLineCapacity];
    size_t n = 0;
    for (size_t i = 0; i < g_prefix_size; ++i) line[n++] = g_prefix[i];
    for (const char* c = description; *c != '\0' && n + 1 < kLineCapacity; ++c) line[n++] = *c;
    line[n++] = '\n';
    write_all(line, n);
  }
  _exit(1);
}

void on_signal(int number) {
  for (const auto& named : kSignals) {
    if (named.number == number) end_with(named.text);
  }
  end_with("signal");
}

[[noreturn]] void on_terminate() { end_with("std::terminate"); }

}  // namespace

void end_crashes_with_line(std::string_view prefix) {
  g_prefix_size = prefix.size() < kPrefixCapacity ? prefix.size() : kPrefixCapacity;
  for (size_t i = 0; i < g_prefix_size; ++i) g_prefix[i] = prefix[i];

  stack_t stack{};
  stack.ss_sp = g_signal_stack;
  stack.ss_size = sizeof g_signal_stack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = on_signal;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const auto& named : kSignals) sigaction(named.number, &action, nullptr);
  std::set_terminate(on_terminate);
}

}  // namespace platform
