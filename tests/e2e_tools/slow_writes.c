/* A slow disk for the Windows installer under Wine, preloaded into Wine's
   processes (LD_PRELOAD): every write() of 64 KiB or more waits 20 ms
   first. Wine writes a file's contents from its Unix side in pieces of up to
   256 KiB, and talks to its server in writes far smaller, so only the
   contents slow down: the 71.5 MB vantorel.exe then takes about 5 s, long
   enough to act while it is half written. Built by the test that uses it
   (window_close_test.py) with the system's C compiler. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

enum { kLargeWrite = 64 * 1024, kDelayMilliseconds = 20 };

ssize_t write(int fd, const void* data, size_t size) {
  static ssize_t (*next)(int, const void*, size_t);
  if (next == NULL) next = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  if (size >= kLargeWrite) {
    struct timespec delay = {0, kDelayMilliseconds * 1000000L};
    while (nanosleep(&delay, &delay) != 0) {
    }
  }
  return next(fd, data, size);
}
