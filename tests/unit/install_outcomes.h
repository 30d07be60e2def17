// What an installation's outcome says, for the checks of the install tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "engine/install.h"

namespace test {

// The failure's message, or "(success)".
inline std::string failure(const InstallOutcome& o) {
  const auto* f = std::get_if<InstallFailure>(&o);
  return f ? f->message : "(success)";
}

// The summary; a failure fails the test and gives counts that no installation
// has.
inline InstallSummary summary(const InstallOutcome& o) {
  const auto* s = std::get_if<InstallSummary>(&o);
  EXPECT_TRUE(s) << failure(o);
  return s ? *s : InstallSummary{~0ull, ~0ull};
}

}  // namespace test
