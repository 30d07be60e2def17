#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/memory.h"

namespace platform {

void prefetch(const void* data, std::size_t size) {
  if (size == 0) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(data) + size;
  void* const start = reinterpret_cast<void*>(begin);
  // Populating maps every page in one call, which costs less than the page
  // faults of a first reading; kernels before 5.14 only take the read-ahead.
#ifdef MADV_POPULATE_READ
  if (::madvise(start, end - begin, MADV_POPULATE_READ) == 0) return;
#endif
  ::madvise(start, end - begin, MADV_WILLNEED);
}

}  // namespace platform
