#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/unique_fd.hpp"

namespace corvane::platform::posix {

/// A Chromium browser process of our own, driven over the DevTools pipe: it reads commands from
/// its descriptor 3 and writes answers and events to its descriptor 4.
class ChromiumProcess {
 public:
  /// Starts `chromium` from PATH with the pipe, the given profile folder and `arguments`.
  static std::expected<ChromiumProcess, std::string> start(
      const std::filesystem::path& profile, const std::vector<std::string>& arguments);

  ChromiumProcess(ChromiumProcess&& other) noexcept;
  ChromiumProcess& operator=(ChromiumProcess&&) = delete;
  ChromiumProcess(const ChromiumProcess&) = delete;
  ChromiumProcess& operator=(const ChromiumProcess&) = delete;
  /// Ends the browser if it still runs and waits for it.
  ~ChromiumProcess();

  /// The browser's process id (the owner of its X windows).
  [[nodiscard]] pid_t pid() const { return pid_; }
  /// Where commands go.
  [[nodiscard]] int commands_fd() const { return commands_.get(); }
  /// Where answers and events come from.
  [[nodiscard]] int events_fd() const { return events_.get(); }
  /// Waits for the browser to end; gives its exit status.
  int wait();

 private:
  ChromiumProcess(pid_t pid, UniqueFd commands, UniqueFd events)
      : pid_(pid), commands_(std::move(commands)), events_(std::move(events)) {}

  pid_t pid_ = -1;
  UniqueFd commands_;
  UniqueFd events_;
};

}  // namespace corvane::platform::posix
