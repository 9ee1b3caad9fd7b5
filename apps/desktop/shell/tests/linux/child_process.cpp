/*
 * Starts a child process with a changed environment and its output discarded, and reads single
 * lines from a descriptor under a deadline. A ChildProcess owns at most one child, with a pid of
 * -1 for none. Moving hands the child over, and stopping, destroying or assigning over the object
 * ends the child it owns and collects its exit status, so no zombie remains.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

extern char** environ;

namespace corvane::test_support {
namespace {

// An entry without '=' is taken whole as its name, because find then returns npos.
std::string name_of(const std::string& assignment) {
  return assignment.substr(0, assignment.find('='));
}

// This process's environment with `added` replacing the entries of the same names.
std::vector<std::string> merged_environment(const std::vector<std::string>& added) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string assignment(*entry);
    // Compares names only, so an added PATH=/a displaces the inherited PATH=/b instead of standing
    // beside it.
    const bool replaced = std::ranges::any_of(
        added, [&](const std::string& other) { return name_of(other) == name_of(assignment); });
    if (!replaced) merged.push_back(assignment);
  }
  merged.insert(merged.end(), added.begin(), added.end());
  return merged;
}

// The pointers lead into the strings themselves, so `words` must outlive them unchanged. The
// closing null marks the end of the list for the spawn call.
std::vector<char*> pointers_to(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::expected<std::string, std::string> read_line(int fd, std::chrono::milliseconds deadline) {
  // Fixed once for the whole line, so bytes that trickle in do not extend the time allowed.
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  std::string line;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    pollfd readable{.fd = fd, .events = POLLIN, .revents = 0};
    // The time left is tested before poll runs, because a negative timeout would make poll wait
    // without limit. It is cut to whole milliseconds, so less than one left counts as too late.
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) == 0) {
      return std::unexpected("no answer in time");
    }
    char next = 0;
    // Reads one byte at a time so that nothing past the newline is consumed; the next call finds
    // it still there.
    const ssize_t count = ::read(fd, &next, 1);
    if (count < 0 && errno == EINTR) continue;
    // End of input and read errors end up here alike, and a line begun but not finished is
    // dropped.
    if (count <= 0) return std::unexpected("it ended");
    if (next == '\n') return line;
    line.push_back(next);
  }
}

// `argv` must hold at least the program's name. A negative `standard_input` lets the child inherit
// this process's own; otherwise the caller keeps its descriptor and has to close it.
std::expected<ChildProcess, std::string> ChildProcess::start(
    const std::vector<std::string>& argv, const std::vector<std::string>& environment,
    int standard_input) {
  std::vector<std::string> arguments = argv;
  std::vector<std::string> variables = merged_environment(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (standard_input >= 0) {
    posix_spawn_file_actions_adddup2(&actions, standard_input, STDIN_FILENO);
  }
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // Returns the error number itself instead of setting errno. The two pointer lists are
  // temporaries that live until the call has returned.
  const int failure = posix_spawnp(&pid, arguments.front().c_str(), &actions, nullptr,
                                   pointers_to(arguments).data(), pointers_to(variables).data());
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) {
    return std::unexpected("cannot start " + argv.front() + ": " + std::strerror(failure));
  }
  return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // Ends the child owned so far; overwriting its pid would leave it running with nobody to
    // collect it.
    stop();
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

ChildProcess::~ChildProcess() { stop(); }

void ChildProcess::stop() {
  // Without this check, kill would get -1, which signals every process the user may signal.
  if (pid_ < 0) return;
  ::kill(pid_, SIGTERM);
  // Blocks until the child has really ended.
  wait();
}

// Gives the exit code, or 128 plus the signal number as shells do: a child ended by SIGTERM,
// signal 15, yields 143. With no child it returns -1.
int ChildProcess::wait() {
  if (pid_ < 0) return -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Once collected, the pid may be given to another process, so it is forgotten and a later stop
  // or wait does nothing.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace corvane::test_support
