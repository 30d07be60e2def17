#include "platform/startup.h"

#include "platform/win32_util.h"

namespace platform {

void prepare_process() {
  // The exe's own imports are all known DLLs, and its load configuration
  // already limits their search to the system folder; this covers what is
  // loaded by name from now on.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Nobody may be at the screen (unattended runs), and a box that waits for
  // a disk would hang the run. The bits the parent set stay.
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

}  // namespace platform
