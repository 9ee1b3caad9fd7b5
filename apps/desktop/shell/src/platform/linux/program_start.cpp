#include "platform/linux/program_start.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace corvane::platform::posix {

std::optional<std::filesystem::path> find_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  for (std::string_view rest = path != nullptr ? path : ""; !rest.empty();) {
    const auto end = rest.find(':');
    const std::filesystem::path candidate =
        std::filesystem::path(rest.substr(0, end)) / std::string(name);
    if (candidate.is_absolute() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return std::nullopt;
}

// A middle process starts the program and ends at once, so the program is adopted by init (or
// the nearest subreaper) and the shell reaps only the middle one, which it waits for here: that
// wait lasts one fork. The program's exec failure comes back over a pipe that a successful exec
// closes.
std::expected<void, std::string> start_detached(std::string_view program,
                                                const std::vector<std::string>& arguments) {
  const auto path = find_on_path(program);
  if (!path) return std::unexpected("cannot start " + std::string(program) + ": it is not on PATH");
  std::vector<std::string> words{std::string(program)};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::array<int, 2> status_pipe{};
  if (::pipe2(status_pipe.data(), O_CLOEXEC) != 0) {
    return std::unexpected("cannot start " + std::string(program) + ": " + std::strerror(errno));
  }

  const pid_t middle = ::fork();
  if (middle == 0) {
    // Only async-signal-safe calls from here to the exec: the shell has other threads.
    ::setsid();
    const pid_t started = ::fork();
    if (started == 0) {
      ::execve(path->c_str(), argv.data(), environ);
      const int failure = errno;
      [[maybe_unused]] const auto told = ::write(status_pipe[1], &failure, sizeof failure);
      ::_exit(127);
    }
    if (started < 0) {
      const int failure = errno;
      [[maybe_unused]] const auto told = ::write(status_pipe[1], &failure, sizeof failure);
    }
    ::_exit(0);
  }
  const int fork_failure = errno;
  ::close(status_pipe[1]);
  int failure = middle < 0 ? fork_failure : 0;
  if (middle > 0) {
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    ssize_t got = 0;
    do {
      got = ::read(status_pipe[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
  }
  ::close(status_pipe[0]);
  if (failure != 0) {
    return std::unexpected("cannot start " + std::string(program) + ": " + std::strerror(failure));
  }
  return {};
}

}  // namespace corvane::platform::posix
