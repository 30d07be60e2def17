/*
 * Preloaded into the installer (natively, or into Wine running it) to end it
 * in the middle of a new symbol file: at the first write into a file whose
 * name ends with ".korvel-partiel" (a new file being written under its
 * temporary name), half of the bytes are written, the file named by
 * KORVEL_TEST_ARRET is created, and the writing thread waits for the test to
 * kill the process. The first KORVEL_TEST_PASSER such writes (none by
 * default) go through first. Without KORVEL_TEST_ARRET, writes go through
 * unchanged.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static const char kPartial[] = ".korvel-partiel";
static int stopped;
static long passed;

/* Whether the descriptor is a file whose name ends with kPartial. */
static int is_partial(int fd) {
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < (ssize_t)(sizeof kPartial - 1)) return 0;
  path[n] = '\0';
  return strcmp(path + n - (sizeof kPartial - 1), kPartial) == 0;
}

/* Whether this write is the one to stop in; if so, marks it and never
 * returns. `half` writes the first half of the bytes. */
static void stop_here(int fd, size_t size, void (*half)(int, size_t)) {
  const char* mark = getenv("KORVEL_TEST_ARRET");
  if (mark == NULL || stopped || size < 2 || !is_partial(fd)) return;
  const char* pass = getenv("KORVEL_TEST_PASSER");
  if (pass != NULL && passed++ < atol(pass)) return;
  stopped = 1;
  half(fd, size / 2);
  const int m = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (m >= 0) close(m);
  for (;;) pause();
}

static const void* g_buf;
static off_t g_offset;

static void half_write(int fd, size_t n) {
  ssize_t (*real)(int, const void*, size_t) = dlsym(RTLD_NEXT, "write");
  real(fd, g_buf, n);
}

static void half_pwrite(int fd, size_t n) {
  ssize_t (*real)(int, const void*, size_t, off_t) = dlsym(RTLD_NEXT, "pwrite64");
  real(fd, g_buf, n, g_offset);
}

ssize_t write(int fd, const void* buf, size_t size) {
  g_buf = buf;
  stop_here(fd, size, half_write);
  ssize_t (*real)(int, const void*, size_t) = dlsym(RTLD_NEXT, "write");
  return real(fd, buf, size);
}

ssize_t pwrite64(int fd, const void* buf, size_t size, off_t offset) {
  g_buf = buf;
  g_offset = offset;
  stop_here(fd, size, half_pwrite);
  ssize_t (*real)(int, const void*, size_t, off_t) = dlsym(RTLD_NEXT, "pwrite64");
  return real(fd, buf, size, offset);
}

ssize_t pwrite(int fd, const void* buf, size_t size, off_t offset) {
  return pwrite64(fd, buf, size, offset);
}
