#include "engine/install_guard.h"

#include "engine/messages.h"

#include <exception>
#include <new>
#include <string>

InstallOutcome install_catching_exceptions(InstallFunction install, const std::string& target,
                                           ProgressCounter& progress, RepaintRequester& repaint,
                                           const StopRequest& stop) {
  try {
    return install(target, progress, repaint, stop);
  } catch (const std::bad_alloc&) {
    return InstallFailure{messages::kOutOfMemory};
  } catch (const std::exception& e) {
    return InstallFailure{std::string(messages::kUnexpectedErrorPrefix) + e.what()};
  } catch (...) {
    return InstallFailure{messages::kUnexpectedError};
  }
}
