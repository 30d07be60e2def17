/* A model of an on-access virus scanner, preloaded (LD_PRELOAD) into the
   native installer or into Wine running the Windows one, for
   bench/scanner.py. On Windows such a scanner reads a file that was written
   when its last handle is closed, and CloseHandle waits for it. So here the
   close() of a regular file that received writes first sleeps
   KORVEL_ANTIVIRUS_FIXE_US microseconds plus KORVEL_ANTIVIRUS_PAR_MIO_US per
   MiB written to it. Under Wine, a Windows file's contents are written and
   its handle's descriptor closed by the installer's own process (its Unix
   side), so the model reaches them there too. When KORVEL_ANTIVIRUS_JOURNAL
   names a file, each modelled close appends "<bytes> <microseconds>" to it.
   Built by bench/scanner.py with the system's C compiler. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

/* Bytes written through each descriptor since it was opened. */
enum { kDescriptors = 65536 };
static unsigned long long g_written[kDescriptors];

static void count(int fd, ssize_t n) {
  if (fd >= 0 && fd < kDescriptors && n > 0) {
    __atomic_fetch_add(&g_written[fd], (unsigned long long)n, __ATOMIC_RELAXED);
  }
}

static long long g_fixed_us, g_per_mib_us;
static int g_journal = -1;
static ssize_t (*g_write)(int, const void*, size_t);
static ssize_t (*g_pwrite64)(int, const void*, size_t, off_t);
static int (*g_close)(int);

static long long setting(const char* name) {
  const char* value = getenv(name);
  return value != NULL ? atoll(value) : 0;
}

/* Before any thread of the program: the settings, the journal and the
   functions wrapped. */
__attribute__((constructor)) static void start(void) {
  g_write = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  g_pwrite64 = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite64");
  g_close = (int (*)(int))dlsym(RTLD_NEXT, "close");
  g_fixed_us = setting("KORVEL_ANTIVIRUS_FIXE_US");
  g_per_mib_us = setting("KORVEL_ANTIVIRUS_PAR_MIO_US");
  const char* path = getenv("KORVEL_ANTIVIRUS_JOURNAL");
  if (path != NULL) g_journal = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

static void sleep_us(long long us) {
  struct timespec delay = {us / 1000000, (us % 1000000) * 1000};
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}

static void record(unsigned long long bytes, long long us) {
  if (g_journal < 0) return;
  char line[64];
  const int n = snprintf(line, sizeof line, "%llu %lld\n", bytes, us);
  g_write(g_journal, line, (size_t)n);
}

ssize_t write(int fd, const void* data, size_t size) {
  const ssize_t n = g_write(fd, data, size);
  count(fd, n);
  return n;
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
  const ssize_t n = g_pwrite64(fd, data, size, offset);
  count(fd, n);
  return n;
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  return pwrite64(fd, data, size, offset);
}

int close(int fd) {
  if (fd >= 0 && fd < kDescriptors && fd != g_journal) {
    const unsigned long long bytes = __atomic_exchange_n(&g_written[fd], 0, __ATOMIC_RELAXED);
    struct stat st;
    if (bytes > 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      const long long us =
          g_fixed_us + (long long)((double)g_per_mib_us * (double)bytes / (1024.0 * 1024.0));
      sleep_us(us);
      record(bytes, us);
    }
  }
  return g_close(fd);
}
