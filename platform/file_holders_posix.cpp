#include "platform/file_holders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace platform {

namespace {

// Where a /proc link leads, or none (the process ended, or it is not ours to
// read).
std::optional<std::string> link_target(const std::string& link) {
  char target[PATH_MAX];
  const ssize_t size = ::readlink(link.c_str(), target, sizeof target);
  if (size <= 0 || static_cast<std::size_t>(size) >= sizeof target) return std::nullopt;
  return std::string(target, static_cast<std::size_t>(size));
}

bool holds(const std::string& process, const std::string& file) {
  if (link_target(process + "/exe") == file) return true;
  DIR* fds = ::opendir((process + "/fd").c_str());
  if (fds == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(fds)) {
    if (entry->d_name[0] != '.' && link_target(process + "/fd/" + entry->d_name) == file) {
      found = true;
      break;
    }
  }
  ::closedir(fds);
  return found;
}

}  // namespace

std::vector<FileHolder> file_holders(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  const std::string file(resolved);
  std::free(resolved);
  std::vector<FileHolder> holders;
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return holders;
  const std::string self = std::to_string(::getpid());
  while (const dirent* entry = ::readdir(processes)) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    const std::string process = "/proc/" + pid;
    if (!holds(process, file)) continue;
    FileHolder holder;
    std::ifstream comm(process + "/comm");
    std::getline(comm, holder.name);
    struct stat owner {};
    holder.other_session = ::stat(process.c_str(), &owner) == 0 && owner.st_uid != ::geteuid();
    holders.push_back(std::move(holder));
  }
  ::closedir(processes);
  return holders;
}

}  // namespace platform
