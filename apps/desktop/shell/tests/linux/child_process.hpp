#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <string>
#include <vector>

namespace corvane::test_support {

/// How long a test waits for a process it started, or for what that process must do.
inline constexpr std::chrono::seconds kGenerousDeadline{30};

/// The first line written on the pipe whose read end is `fd`, without its newline; an error when
/// the writers close the pipe first or the deadline passes.
std::expected<std::string, std::string> read_line(
    int fd, std::chrono::milliseconds deadline = kGenerousDeadline);

/// A process the test started, its output discarded; ended and reaped when the object goes.
class ChildProcess {
 public:
  /// Starts argv[0], looked up in PATH, with `environment` ("NAME=value") added to this
  /// process's own, reading `standard_input` when it is a descriptor (else this process's own
  /// standard input). Descriptors not marked close-on-exec are inherited.
  static std::expected<ChildProcess, std::string> start(
      const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
      int standard_input = -1);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  /// Sends SIGTERM if the process still runs, and waits for it.
  ~ChildProcess();

  /// The process id, or -1 once it has been waited for.
  [[nodiscard]] pid_t pid() const { return pid_; }
  /// Waits for the process to end; its exit status, or 128 plus the signal that ended it.
  int wait();

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  void stop();

  pid_t pid_ = -1;
};

}  // namespace corvane::test_support
