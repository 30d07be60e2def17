#include <windows.h>

#include "platform/memory.h"

namespace platform {

void prefetch(const void* data, std::size_t size) {
  if (size == 0) return;
  // One request for the whole range: the memory manager reads the image's
  // pages in large concurrent reads instead of one cluster per page fault.
  WIN32_MEMORY_RANGE_ENTRY range{const_cast<void*>(data), size};
  PrefetchVirtualMemory(GetCurrentProcess(), 1, &range, 0);
}

}  // namespace platform
