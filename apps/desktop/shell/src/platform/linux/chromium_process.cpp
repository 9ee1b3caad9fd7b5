#include "platform/linux/chromium_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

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
  auto to_browser = open_pipe();
  auto from_browser = open_pipe();
  if (!to_browser || !from_browser) {
    return std::unexpected("cannot open the pipe to chromium: " +
                           (to_browser ? from_browser.error() : to_browser.error()));
  }

  std::vector<std::string> words{"chromium", "--remote-debugging-pipe",
                                 "--user-data-dir=" + profile.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, (*to_browser)[0].get(), 3);
  posix_spawn_file_actions_adddup2(&actions, (*from_browser)[1].get(), 4);
  pid_t pid = -1;
  const int failure = ::posix_spawnp(&pid, "chromium", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0)
    return std::unexpected("cannot start chromium: " + std::string(std::strerror(failure)));

  return ChromiumProcess(pid, std::move((*to_browser)[1]), std::move((*from_browser)[0]));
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
