#include "src/headless.h"

#include <variant>

#include "engine/install_guard.h"
#include "engine/messages.h"
#include "platform/crash.h"
#include "platform/env.h"
#include "platform/text.h"

namespace korvel {

int run_headless(const std::string& target, InstallFunction install) {
  // Nobody may be at the screen: a crash, too, ends with the failure line
  // and status 1, the way an exception escaping the installation does.
  platform::end_crashes_with_line(messages::kUnexpectedErrorPrefix);
  ProgressCounter progress;
  DetachedRepaintRequester repaint;
  const InstallOutcome outcome =
      install_catching_exceptions(install, target, progress, repaint, StopRequest::never());
  if (const auto* summary = std::get_if<InstallSummary>(&outcome)) {
    platform::write_stdout(platform::format_message(std::string(messages::kSummary) + "\n",
                                                    std::to_string(summary->files_written),
                                                    std::to_string(summary->symbols_kept)));
    return 0;
  }
  platform::write_stdout(std::get<InstallFailure>(outcome).message + "\n");
  return 1;
}

}  // namespace korvel
