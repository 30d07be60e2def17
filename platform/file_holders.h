// Who holds a file, as far as the system can say: for the message that tells
// a person which program keeps the installed one from being replaced.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct FileHolder {
  std::string name;  // the program as the system names it; empty when unknown
  // It runs in another person's session (a terminal server, a second
  // signed-in user): closing one's own copy would not let the file go.
  bool other_session = false;
};

// The processes that have `path` open or run it. Windows: as the Restart
// Manager lists them (RmGetList), their names as it gives them. POSIX: as
// /proc shows them to this process (every process for root), each named by
// its command name, another user's counting as another session. Empty when
// nobody is known, or the system cannot say.
std::vector<FileHolder> file_holders(const std::string& path);

}  // namespace platform
