// Errors as values for every layer, and the texts of system errors, made here
// and nowhere else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Nothing on success, otherwise the error's text ready to show. A function
// that can fail returns one and gives any other result through an
// out-parameter.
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
