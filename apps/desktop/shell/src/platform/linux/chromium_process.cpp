#include "platform/linux/chromium_process.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "platform/linux/program_start.hpp"

extern char** environ;

namespace corvane::platform::posix {
namespace {

// A pipe whose ends are closed in this process on exec, so the browser inherits only the two
// ends it is given as descriptors 3 and 4.
std::expected<std::array<UniqueFd, 2>, std::string> open_pipe() {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) return std::unexpected(std::strerror(errno));
  return std::array<UniqueFd, 2>{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

}  // namespace

std::expected<ChromiumProcess, std::string> ChromiumProcess::start(
    const std::filesystem::path& profile, const std::vector<std::string>& arguments) {
  const auto program = find_on_path("chromium");
  if (!program) return std::unexpected("cannot start chromium: it is not on PATH");
  auto to_browser = open_pipe();
  auto from_browser = open_pipe();
  // Closed by a successful exec; otherwise it carries the exec's errno back.
  auto exec_status = open_pipe();
  for (const auto* pipe : {&to_browser, &from_browser, &exec_status}) {
    if (!*pipe) return std::unexpected("cannot open a pipe to chromium: " + pipe->error());
  }

  std::vector<std::string> words{"chromium", "--remote-debugging-pipe",
                                 "--user-data-dir=" + profile.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t shell = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0)
    return std::unexpected("cannot start chromium: " + std::string(std::strerror(errno)));
  if (pid == 0) {
    // Only async-signal-safe calls from here to the exec: this process has other threads.
    // The browser is told to end when the shell ends, however the shell ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != shell) ::_exit(127);
    // Moved out of the way first, so neither end is overwritten by the other's new number.
    const int commands = ::fcntl((*to_browser)[0].get(), F_DUPFD, 10);
    const int events = ::fcntl((*from_browser)[1].get(), F_DUPFD, 10);
    if (commands < 0 || events < 0 || ::dup2(commands, 3) < 0 || ::dup2(events, 4) < 0) {
      ::_exit(127);
    }
    ::close(commands);
    ::close(events);
    ::execve(program->c_str(), argv.data(), environ);
    const int failure = errno;
    [[maybe_unused]] const auto told = ::write((*exec_status)[1].get(), &failure, sizeof failure);
    ::_exit(127);
  }

  (*exec_status)[1].reset();
  int failure = 0;
  ssize_t got = 0;
  do {
    got = ::read((*exec_status)[0].get(), &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  ChromiumProcess browser(pid, std::move((*to_browser)[1]), std::move((*from_browser)[0]));
  if (got > 0) {
    browser.wait();
    return std::unexpected("cannot start chromium: " + std::string(std::strerror(failure)));
  }
  return browser;
}

ChromiumProcess::ChromiumProcess(ChromiumProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      commands_(std::move(other.commands_)),
      events_(std::move(other.events_)) {}

ChromiumProcess::~ChromiumProcess() {
  if (pid_ < 0) return;
  // Closing the command pipe asks the browser to quit; a browser that does not is ended.
  commands_.reset();
  events_.reset();
  ::kill(pid_, SIGTERM);
  wait();
}

int ChromiumProcess::wait() {
  if (pid_ < 0) return -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace corvane::platform::posix
