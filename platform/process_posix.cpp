#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/env.h"
#include "platform/process.h"

namespace platform {

namespace {

// The argument vector of execv: the program, then the arguments.
class ArgumentVector {
 public:
  ArgumentVector(const std::string& program, const std::vector<std::string>& args) {
    pointers_.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) pointers_.push_back(const_cast<char*>(arg.c_str()));
    pointers_.push_back(nullptr);
  }
  char* const* get() const { return pointers_.data(); }

 private:
  std::vector<char*> pointers_;
};

// A child tells its parent why it could not start the program by writing
// errno into a pipe that closes by itself when the program starts.
[[noreturn]] void report_and_exit(int report_fd, int error) {
  ssize_t n;
  do {
    n = ::write(report_fd, &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  ::_exit(127);
}

// Runs in a child just made by fork, while other threads of the parent may
// hold locks: only async-signal-safe calls from here on.
[[noreturn]] void exec_in_child(const char* program, char* const* argv, const char* working_dir,
                                int report_fd) {
  if (working_dir != nullptr && ::chdir(working_dir) != 0) report_and_exit(report_fd, errno);
  ::execv(program, argv);
  report_and_exit(report_fd, errno);
}

// What the child reported: 0 when the pipe closed without a word, that is
// when the program started.
int read_report(int fd) {
  int error = 0;
  ssize_t n;
  do {
    n = ::read(fd, &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// Forks with a report pipe closed on exec. In the parent `*pid` is the child
// and `*report` the reading end; in the child `*pid` is 0 and `*report` the
// writing end.
MaybeError fork_with_report(pid_t* pid, int* report) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return os_error_text(errno);
  *pid = ::fork();
  if (*pid < 0) {
    const int error = errno;
    ::close(ends[0]);
    ::close(ends[1]);
    return os_error_text(error);
  }
  ::close(ends[*pid == 0 ? 0 : 1]);
  *report = ends[*pid == 0 ? 1 : 0];
  return std::nullopt;
}

// `path` from this process's current folder, into `*full`; errno when the
// current folder cannot be read.
int made_full(const std::string& path, std::string* full) {
  if (path.empty() || path.front() == '/') {
    *full = path;
    return 0;
  }
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return errno;
  *full = std::string(cwd) + "/" + path;
  return 0;
}

int wait_for(pid_t pid, int& status) {
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

MaybeError run_and_wait(const std::string& program_path, const std::vector<std::string>& args,
                        const std::string& working_dir,
                        ConsoleWindow /*window: consoles are a Windows notion*/,
                        std::uint32_t* exit_code) {
  // Made full first: the child changes folder before it starts the program.
  std::string program;
  if (const int error = made_full(program_path, &program)) return os_error_text(error);
  const ArgumentVector argv(program, args);
  pid_t pid = 0;
  int report = -1;
  if (auto error = fork_with_report(&pid, &report)) return error;
  if (pid == 0) exec_in_child(program.c_str(), argv.get(), working_dir.c_str(), report);
  const int start_error = read_report(report);
  int status = 0;
  const int wait_error = wait_for(pid, status);
  if (start_error != 0) return os_error_text(start_error);
  if (wait_error != 0) return os_error_text(wait_error);
  if (!WIFEXITED(status)) return "terminated by signal " + std::to_string(WTERMSIG(status));
  *exit_code = static_cast<std::uint32_t>(WEXITSTATUS(status));
  return std::nullopt;
}

MaybeError spawn_detached(const std::string& program_path, const std::string& working_dir) {
  // Made full first: the child changes folder before it starts the program.
  std::string program;
  if (const int error = made_full(program_path, &program)) return os_error_text(error);
  const ArgumentVector argv(program, {});
  // Two forks: the middle process ends at once and is reaped here, so the
  // program is nobody's child to wait for and leaves no zombie behind.
  pid_t middle = 0;
  int report = -1;
  if (auto error = fork_with_report(&middle, &report)) return error;
  if (middle == 0) {
    const pid_t program_pid = ::fork();
    if (program_pid < 0) report_and_exit(report, errno);
    if (program_pid > 0) ::_exit(0);
    exec_in_child(program.c_str(), argv.get(), working_dir.c_str(), report);
  }
  const int start_error = read_report(report);
  int status = 0;
  wait_for(middle, status);
  if (start_error != 0) return os_error_text(start_error);
  return std::nullopt;
}

MaybeError spawn_as_desktop_user(const std::string& /*program_path*/,
                                 const std::string& /*working_dir*/) {
  // A process of root's has no desktop of another, ordinary user to hand the
  // program to.
  return std::string("no desktop shell to start the program as the signed-in user");
}

std::string full_path(const std::string& path) {
  std::string full;
  return made_full(path, &full) == 0 ? full : path;
}

std::optional<std::string> system_folder() { return std::string("/"); }

std::optional<std::string> powershell_path() {
  auto stand_in = environment_variable("KORVEL_TEST_POWERSHELL");
  if (!stand_in || stand_in->empty()) return std::nullopt;
  return stand_in;
}

}  // namespace platform
