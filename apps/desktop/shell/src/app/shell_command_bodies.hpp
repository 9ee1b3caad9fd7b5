#pragma once

#include "commands/command_bodies.hpp"
#include "input/gate.hpp"
#include "secrets/secret_store.hpp"

namespace corvane::app {

/// The application's command bodies: remote input through the gate, the secret through the
/// secret store.
class ShellCommandBodies final : public commands::CommandBodies {
 public:
  /// Serves the commands with `gate` and `secrets`, which must outlive the bodies.
  ShellCommandBodies(input::Gate& gate, secrets::SecretStore& secrets)
      : gate_(gate), secrets_(secrets) {}

  std::expected<void, std::string> grant_input(bool mouse, bool keyboard) override;
  std::expected<void, std::string> revoke_input() override;
  std::expected<void, std::string> apply_input(const input::InputEvent& event) override;
  std::expected<void, std::string> secret_save(std::optional<std::string> value) override;
  std::expected<std::optional<std::string>, std::string> secret_load() override;

 private:
  input::Gate& gate_;
  secrets::SecretStore& secrets_;
};

}  // namespace corvane::app
