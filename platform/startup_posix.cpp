#include "platform/startup.h"

#include <unistd.h>

namespace platform {

void prepare_process() {}

bool running_elevated() { return ::geteuid() == 0; }

}  // namespace platform
