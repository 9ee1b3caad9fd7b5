// The process entry: hands control to the shell and turns its outcome into the exit status.

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/application.hpp"
#include "app/configuration.hpp"
#include "app/shell_command_bodies.hpp"
#include "assets/asset.hpp"
#include "input/gate.hpp"
#include "platform/monotonic_clock.hpp"
#include "platform/platform_adapters.hpp"
#include "secrets/secret_store.hpp"

int main() {
  using namespace corvane;
  auto adapters = platform::open_platform_adapters(std::string(app::kConfiguration.identifier));
  if (!adapters) {
    std::cerr << "Corvane failed to run: " << adapters.error() << '\n';
    return EXIT_FAILURE;
  }
  const platform::SteadyClock clock;
  input::Gate gate(*adapters->input, clock);
  secrets::SecretStore secrets(*adapters->credentials, app::kSessionCredential);
  app::ShellCommandBodies bodies(gate, secrets);
  if (auto ran = app::run_application(*adapters, bodies, assets::embedded_assets()); !ran) {
    std::cerr << "Corvane failed to run: " << ran.error() << '\n';
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
