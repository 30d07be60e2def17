#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/dialog.h"
#include "platform/fs.h"

extern char** environ;

namespace platform {

// Linux has no system folder picker; zenity stands in when it is installed
// and a display is there. Without it the dialog behaves as cancelled. The
// native window serves development only: zenity is not tied to its owner.
std::optional<std::string> pick_folder(const std::string& title, const std::string& start_folder,
                                       OwnerWindow) {
  std::string start = start_folder;
  if (!is_dir(start)) start.clear();
  if (!start.empty() && start.back() != '/') start += '/';  // open inside it
  std::vector<std::string> args = {"zenity", "--file-selection", "--directory", "--title=" + title};
  if (!start.empty()) args.push_back("--filename=" + start);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "zenity", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string chosen;
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      chosen.append(buffer, static_cast<size_t>(n));
    }
  }
  close(out[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  while (!chosen.empty() && chosen.back() == '\n') chosen.pop_back();
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

}  // namespace platform
