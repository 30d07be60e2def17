#include <csignal>
#include <cstdlib>
#include <exception>

#include "platform/crash.h"
#include "platform/win32_util.h"

// kernel32's, declared here: mingw-w64's werapi.h does not compile on its
// own, and it lacks the flags.
extern "C" HRESULT WINAPI WerSetFlags(DWORD flags);
// WER_FAULT_REPORTING_FLAG_QUEUE, one of the values WerSetFlags documents:
// a report is queued, and no error reporting window is shown.
constexpr DWORD kWerFaultReportingFlagQueue = 0x2;

namespace platform {

namespace {

// Room for the prefix, for the longest description and for the line break.
constexpr size_t kPrefixCapacity = 255;
constexpr size_t kLineCapacity = kPrefixCapacity + 128;

// The prefix in both forms, made before any crash: what runs at a crash
// copies, and allocates nothing.
char g_prefix[kPrefixCapacity];
size_t g_prefix_size = 0;
wchar_t g_wide_prefix[kPrefixCapacity];
size_t g_wide_prefix_size = 0;

// The first thread to crash, the only one to write. Another thread's crash
// meanwhile (both may read the same unreadable page of the package) waits
// for the end; a fault of the writer while it writes ends the process at
// once, without a second line.
volatile LONG g_writer = 0;

struct NamedException {
  DWORD code;
  const char* name;
};

// Names from the exception codes the system documents for
// GetExceptionCode, and the runtime's own failures that end up here.
constexpr NamedException kExceptionNames[] = {
    {EXCEPTION_ACCESS_VIOLATION, "EXCEPTION_ACCESS_VIOLATION"},
    {EXCEPTION_IN_PAGE_ERROR, "EXCEPTION_IN_PAGE_ERROR"},
    {EXCEPTION_STACK_OVERFLOW, "EXCEPTION_STACK_OVERFLOW"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {EXCEPTION_BREAKPOINT, "EXCEPTION_BREAKPOINT"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {EXCEPTION_FLT_INEXACT_RESULT, "EXCEPTION_FLT_INEXACT_RESULT"},
    {EXCEPTION_FLT_INVALID_OPERATION, "EXCEPTION_FLT_INVALID_OPERATION"},
    {EXCEPTION_FLT_OVERFLOW, "EXCEPTION_FLT_OVERFLOW"},
    {EXCEPTION_FLT_STACK_CHECK, "EXCEPTION_FLT_STACK_CHECK"},
    {EXCEPTION_FLT_UNDERFLOW, "EXCEPTION_FLT_UNDERFLOW"},
    {EXCEPTION_GUARD_PAGE, "EXCEPTION_GUARD_PAGE"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {EXCEPTION_INT_OVERFLOW, "EXCEPTION_INT_OVERFLOW"},
    {EXCEPTION_INVALID_DISPOSITION, "EXCEPTION_INVALID_DISPOSITION"},
    {EXCEPTION_INVALID_HANDLE, "EXCEPTION_INVALID_HANDLE"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {EXCEPTION_PRIV_INSTRUCTION, "EXCEPTION_PRIV_INSTRUCTION"},
    {EXCEPTION_SINGLE_STEP, "EXCEPTION_SINGLE_STEP"},
    {STATUS_NO_MEMORY, "STATUS_NO_MEMORY"},
    {0xC0000374, "STATUS_HEAP_CORRUPTION"},
    {0xC0000409, "STATUS_STACK_BUFFER_OVERRUN"},
    {0xC0000417, "STATUS_INVALID_CRUNTIME_PARAMETER"},
};

// A line in a fixed buffer: appending past its end drops the rest.
class Line {
 public:
  void append(const char* text, size_t size) {
    for (size_t i = 0; i < size && size_ < kLineCapacity; ++i) bytes_[size_++] = text[i];
  }
  void append(const char* text) {
    size_t size = 0;
    while (text[size] != '\0') ++size;
    append(text, size);
  }
  void append_hex(DWORD value) {
    char digits[10] = {'0', 'x'};
    for (int i = 0; i < 8; ++i) digits[2 + i] = "0123456789ABCDEF"[(value >> (28 - 4 * i)) & 0xF];
    append(digits, sizeof digits);
  }
  const char* data() const { return bytes_; }
  size_t size() const { return size_; }

 private:
  char bytes_[kLineCapacity];
  size_t size_ = 0;
};

void write_all(HANDLE out, const char* bytes, size_t size) {
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(out, bytes, static_cast<DWORD>(size), &written, nullptr) || written == 0) return;
    bytes += written;
    size -= written;
  }
}

// `description` is ASCII. The line goes out in one piece, so that nothing
// cuts it; then status 1.
[[noreturn]] void end_with(const char* description) {
  const LONG self = static_cast<LONG>(GetCurrentThreadId());
  const LONG writer = InterlockedCompareExchange(&g_writer, self, 0);
  if (writer != 0 && writer != self) {
    for (;;) Sleep(INFINITE);  // the writer ends the process
  }
  if (writer == 0) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
      // Not connected: nobody to tell.
    } else if (GetConsoleMode(out, &mode)) {
      // A console shows UTF-16 whatever its code page.
      wchar_t wide[kLineCapacity];
      size_t n = 0;
      for (size_t i = 0; i < g_wide_prefix_size; ++i) wide[n++] = g_wide_prefix[i];
      for (const char* c = description; *c != '\0' && n + 1 < kLineCapacity; ++c) {
        wide[n++] = static_cast<unsigned char>(*c);
      }
      wide[n++] = L'\n';
      DWORD written = 0;
      WriteConsoleW(out, wide, static_cast<DWORD>(n), &written, nullptr);
    } else {
      Line line;
      line.append(g_prefix, g_prefix_size);
      line.append(description);
      line.append("\n", 1);
      write_all(out, line.data(), line.size());
    }
  }
  TerminateProcess(GetCurrentProcess(), 1);
  // The termination is asynchronous: wait for it here, running nothing else.
  for (;;) Sleep(INFINITE);
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  // A C++ exception that no frame catches comes through here first: the
  // compiler's runtime raises it once to look for a handler and calls
  // std::terminate when execution continues, which reports it below.
  constexpr DWORD kGccThrow = 0x20474343;  // 'GCC' with the customer bit
  if ((record->ExceptionCode & 0x20FFFFFF) == kGccThrow &&
      (record->ExceptionFlags & EXCEPTION_NONCONTINUABLE) == 0) {
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  Line description;
  description.append("exception ");
  description.append_hex(record->ExceptionCode);
  for (const auto& named : kExceptionNames) {
    if (named.code == record->ExceptionCode) {
      description.append(" (");
      description.append(named.name);
      description.append(")");
      break;
    }
  }
  description.append("\0", 1);
  end_with(description.data());
}

[[noreturn]] void on_terminate() { end_with("std::terminate"); }

void on_abort_signal(int) { end_with("abort"); }

}  // namespace

void end_crashes_with_line(std::string_view prefix) {
  g_prefix_size = prefix.size() < kPrefixCapacity ? prefix.size() : kPrefixCapacity;
  for (size_t i = 0; i < g_prefix_size; ++i) g_prefix[i] = prefix[i];
  const int wide = MultiByteToWideChar(CP_UTF8, 0, g_prefix, static_cast<int>(g_prefix_size),
                                       g_wide_prefix, static_cast<int>(kPrefixCapacity));
  g_wide_prefix_size = wide > 0 ? static_cast<size_t>(wide) : 0;

  // Room on this thread's stack for the filter after a stack overflow.
  ULONG guarantee = 64 * 1024;
  SetThreadStackGuarantee(&guarantee);
  SetUnhandledExceptionFilter(on_unhandled_exception);
  // Should the filter itself fail: no report and no box.
  SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX);
  WerSetFlags(kWerFaultReportingFlagQueue);
  std::set_terminate(on_terminate);
  // The runtime's abort shows a box in a windowed program unless its
  // messages go to standard error; the handler then ends the process.
  _set_error_mode(_OUT_TO_STDERR);
  std::signal(SIGABRT, on_abort_signal);
}

}  // namespace platform
