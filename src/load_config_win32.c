/* The executable's load configuration directory. Its one purpose here is
   DependentLoadFlags: Windows 10 1607 and later then resolve the DLLs this
   exe imports from the system folder only, never from the folder the
   installer was started from (typically a downloads folder where a DLL may
   have been planted), before a single line of the program has run. Every
   import is a known DLL as well; this keeps it so should one ever be added
   that is not.

   The layout is the 64-bit IMAGE_LOAD_CONFIG_DIRECTORY up to SEHandlerCount,
   spelled out because mingw-w64's headers name DependentLoadFlags
   "Reserved1". The linker of Debian 12 does not point the image's
   load-configuration entry at _load_config_used by itself:
   tools/set_load_config.py does it after the link, from the link map. */
#include <stddef.h>
#include <stdint.h>
#include <windows.h>

struct load_config {
  uint32_t Size;
  uint32_t TimeDateStamp;
  uint16_t MajorVersion;
  uint16_t MinorVersion;
  uint32_t GlobalFlagsClear;
  uint32_t GlobalFlagsSet;
  uint32_t CriticalSectionDefaultTimeout;
  uint64_t DeCommitFreeBlockThreshold;
  uint64_t DeCommitTotalFreeThreshold;
  uint64_t LockPrefixTable;
  uint64_t MaximumAllocationSize;
  uint64_t VirtualMemoryThreshold;
  uint64_t ProcessAffinityMask;
  uint32_t ProcessHeapFlags;
  uint16_t CSDVersion;
  uint16_t DependentLoadFlags;
  uint64_t EditList;
  uint64_t SecurityCookie;
  uint64_t SEHandlerTable;
  uint64_t SEHandlerCount;
};

_Static_assert(offsetof(struct load_config, DependentLoadFlags) == 0x4E, "layout");
_Static_assert(sizeof(struct load_config) == 0x70, "layout");

__attribute__((used)) const struct load_config _load_config_used = {
    .Size = sizeof(struct load_config),
    .DependentLoadFlags = LOAD_LIBRARY_SEARCH_SYSTEM32,
};
