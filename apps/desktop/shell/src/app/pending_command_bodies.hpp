#pragma once

#include "commands/command_bodies.hpp"

namespace corvane::app {

/// The command bodies of a build without native input and secret storage: every command is
/// answered with a short text saying the facility is missing.
class PendingCommandBodies final : public commands::CommandBodies {
 public:
  std::expected<void, std::string> grant_input(bool mouse, bool keyboard) override;
  std::expected<void, std::string> revoke_input() override;
  std::expected<void, std::string> apply_input(const input::InputEvent& event) override;
  std::expected<void, std::string> secret_save(std::optional<std::string> value) override;
  std::expected<std::optional<std::string>, std::string> secret_load() override;
};

}  // namespace corvane::app
