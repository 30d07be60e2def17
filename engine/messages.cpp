#include "engine/messages.h"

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

}  // namespace messages
