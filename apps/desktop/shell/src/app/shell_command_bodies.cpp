#include "app/shell_command_bodies.hpp"

namespace corvane::app {
namespace {

constexpr auto kNoSecrets = "the credential store is not available in this build";

}  // namespace

std::expected<void, std::string> ShellCommandBodies::grant_input(bool mouse, bool keyboard) {
  return gate_.grant(mouse, keyboard);
}

std::expected<void, std::string> ShellCommandBodies::revoke_input() { return gate_.revoke(); }

std::expected<void, std::string> ShellCommandBodies::apply_input(const input::InputEvent& event) {
  return gate_.apply(event);
}

std::expected<void, std::string> ShellCommandBodies::secret_save(
    std::optional<std::string> /*value*/) {
  return std::unexpected(kNoSecrets);
}

std::expected<std::optional<std::string>, std::string> ShellCommandBodies::secret_load() {
  return std::unexpected(kNoSecrets);
}

}  // namespace corvane::app
