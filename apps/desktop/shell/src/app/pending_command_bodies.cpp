/*
 * Answers each command with a fixed error text and touches no state, so calls may come in any
 * order. Arguments are ignored, and the text depends only on whether the command concerns input or
 * the secret.
 */
#include "app/pending_command_bodies.hpp"

namespace corvane::app {
namespace {

constexpr auto kNoInput = "native input is not available in this build";
constexpr auto kNoSecrets = "the credential store is not available in this build";

}  // namespace

std::expected<void, std::string> PendingCommandBodies::grant_input(bool /*mouse*/,
                                                                   bool /*keyboard*/) {
  return std::unexpected(kNoInput);
}

std::expected<void, std::string> PendingCommandBodies::revoke_input() {
  return std::unexpected(kNoInput);
}

std::expected<void, std::string> PendingCommandBodies::apply_input(
    const input::InputEvent& /*event*/) {
  return std::unexpected(kNoInput);
}

std::expected<void, std::string> PendingCommandBodies::secret_save(
    std::optional<std::string> /*value*/) {
  return std::unexpected(kNoSecrets);
}

// Fails instead of returning an empty optional, which would claim that the store was read and held
// nothing.
std::expected<std::optional<std::string>, std::string> PendingCommandBodies::secret_load() {
  return std::unexpected(kNoSecrets);
}

}  // namespace corvane::app
