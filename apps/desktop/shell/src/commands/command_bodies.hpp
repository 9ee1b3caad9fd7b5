#pragma once

#include <expected>
#include <optional>
#include <string>

#include "input/input_event.hpp"

namespace corvane::commands {

/// The work behind the application's five commands; each fails with a short text that the page
/// receives unchanged. Called on the event-loop thread only.
class CommandBodies {
 public:
  virtual ~CommandBodies() = default;

  /// Allows remote pointer and keyboard input as given, for a limited time.
  virtual std::expected<void, std::string> grant_input(bool mouse, bool keyboard) = 0;
  /// Withdraws every grant and releases whatever remote input holds down.
  virtual std::expected<void, std::string> revoke_input() = 0;
  /// Applies one remote input event when the grant allows it.
  virtual std::expected<void, std::string> apply_input(const input::InputEvent& event) = 0;
  /// Stores the secret, or deletes it when there is none.
  virtual std::expected<void, std::string> secret_save(std::optional<std::string> value) = 0;
  /// The stored secret, or nothing when none is stored.
  virtual std::expected<std::optional<std::string>, std::string> secret_load() = 0;
};

}  // namespace corvane::commands
