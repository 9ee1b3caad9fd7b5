#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform::posix {

/// One DevTools protocol connection over a pipe pair: messages are JSON texts, each ended by a
/// NUL byte. Commands carry ids; answers name them; everything else is an event.
class DevToolsPipe {
 public:
  /// Uses (does not own) the two descriptors of a browser process.
  DevToolsPipe(int commands_fd, int events_fd) : commands_fd_(commands_fd), events_fd_(events_fd) {}

  /// Sends a command without waiting; gives its id. `session` names an attached target.
  std::int64_t send(std::string_view method, nlohmann::json params = nlohmann::json::object(),
                    std::string_view session = {});

  /// Sends a command and waits for its answer; events that arrive meanwhile are kept for
  /// next_message. Fails with the protocol's error text, or when the browser went away.
  std::expected<nlohmann::json, std::string> call(std::string_view method,
                                                  nlohmann::json params = nlohmann::json::object(),
                                                  std::string_view session = {});

  /// Waits for the first message that `wanted` takes, among those kept and those still to come;
  /// the others are kept for next_message. Fails when the browser has gone first.
  std::expected<nlohmann::json, std::string> wait_for(
      const std::function<bool(const nlohmann::json&)>& wanted);

  /// The next message that is already here (kept or complete in the buffer), without reading.
  std::optional<nlohmann::json> next_message();

  /// Reads what the pipe holds now (call when it is readable); false once the browser has gone.
  bool read_available();

  /// The descriptor to wait on for incoming messages.
  [[nodiscard]] int events_fd() const { return events_fd_; }

 private:
  std::optional<nlohmann::json> take_complete_message();

  int commands_fd_;
  int events_fd_;
  std::int64_t next_id_ = 1;
  std::string buffer_;
  std::deque<nlohmann::json> kept_;
  bool closed_ = false;
};

}  // namespace corvane::platform::posix
