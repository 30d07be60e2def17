#include "platform/startup.h"

namespace platform {

void prepare_process() {}

}  // namespace platform
