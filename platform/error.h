// Errors as values, for every layer: a function that can fail returns a
// MaybeError (nothing on success, otherwise the error's text ready to show),
// and gives any other result through an out-parameter. The one exception is
// the installation's own outcome, a summary or a failure (engine/install.h).
//
// The texts of system errors are made here and nowhere else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Text of an error: nothing on success.
using MaybeError = std::optional<std::string>;

// "<system message> (os error <code>)" for an error code of this platform
// (GetLastError on Windows, errno on POSIX). The system's message is in the
// system's language, without its final line break.
std::string os_error_text(int code);

// Windows only: "<system message> (HRESULT 0x887A0004)" for a COM or
// graphics error, or just the code in parentheses when the system has no
// message for it.
std::string hresult_text(std::int32_t hr);

}  // namespace platform
