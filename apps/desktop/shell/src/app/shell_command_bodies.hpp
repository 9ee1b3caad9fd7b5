#pragma once

#include "commands/command_bodies.hpp"
#include "input/gate.hpp"

namespace corvane::app {

/// The application's command bodies: remote input through the gate. This build has no
/// credential store yet, so the secret commands answer that it is missing.
class ShellCommandBodies final : public commands::CommandBodies {
 public:
  /// Serves the input commands with `gate`, which must outlive the bodies.
  explicit ShellCommandBodies(input::Gate& gate) : gate_(gate) {}

  std::expected<void, std::string> grant_input(bool mouse, bool keyboard) override;
  std::expected<void, std::string> revoke_input() override;
  std::expected<void, std::string> apply_input(const input::InputEvent& event) override;
  std::expected<void, std::string> secret_save(std::optional<std::string> value) override;
  std::expected<std::optional<std::string>, std::string> secret_load() override;

 private:
  input::Gate& gate_;
};

}  // namespace corvane::app
