/*
 * Forwards each command to the gate or the secret store and hands back the result unchanged, error
 * text included. It adds no checks and keeps no state beyond the two references.
 */
#include "app/shell_command_bodies.hpp"

namespace corvane::app {

std::expected<void, std::string> ShellCommandBodies::grant_input(bool mouse, bool keyboard) {
  return gate_.grant(mouse, keyboard);
}

std::expected<void, std::string> ShellCommandBodies::revoke_input() { return gate_.revoke(); }

std::expected<void, std::string> ShellCommandBodies::apply_input(const input::InputEvent& event) {
  return gate_.apply(event);
}

std::expected<void, std::string> ShellCommandBodies::secret_save(std::optional<std::string> value) {
  return secrets_.save(value);
}

std::expected<std::optional<std::string>, std::string> ShellCommandBodies::secret_load() {
  return secrets_.load();
}

}  // namespace corvane::app
