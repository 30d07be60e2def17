#include "engine/messages.h"

#include <algorithm>

#include "platform/text.h"

namespace messages {

std::string reason(const platform::FileError& error) {
  switch (error.kind) {
    case platform::FileError::Kind::kSystem: return error.text;
    case platform::FileError::Kind::kUntrustedLink:
      return platform::format_message(kUntrustedLink, platform::lossy_utf8(error.where));
    case platform::FileError::Kind::kRefusedLink:
      return platform::format_message(kRefusedLink, platform::lossy_utf8(error.where));
    case platform::FileError::Kind::kOtherNames: return kOtherNames;
  }
  return error.text;
}

std::string program_in_use(const std::string& shown, const std::string& reason,
                           const std::vector<platform::FileHolder>& holders) {
  std::vector<platform::FileHolder> ordered = holders;
  std::stable_partition(ordered.begin(), ordered.end(),
                        [](const platform::FileHolder& h) { return !h.other_session; });
  std::vector<std::string> named;
  for (const platform::FileHolder& holder : ordered) {
    std::string one = holder.name.empty() ? std::string(kUnnamedHolder)
                                          : platform::format_message(kHolder, holder.name);
    if (holder.other_session) one += kInOtherSession;
    if (std::find(named.begin(), named.end(), one) == named.end()) named.push_back(std::move(one));
  }
  std::string detail = reason;
  if (!named.empty()) {
    std::string list = named.front();
    for (std::size_t i = 1; i < named.size(); ++i) {
      list += (i + 1 == named.size() ? kLastHolder : kNextHolder) + named[i];
    }
    detail += platform::format_message(kHeldBy, list);
  }
  return platform::format_message(kProgramInUse, shown, detail);
}

}  // namespace messages
