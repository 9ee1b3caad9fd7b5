/*
 * Opens the platform adapters, builds the gate and the secret store on them, and runs the
 * application, turning a failure at either end into a message and a failing exit status.
 */
#include "app/shell_main.hpp"

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/configuration.hpp"
#include "input/gate.hpp"
#include "platform/monotonic_clock.hpp"
#include "platform/platform_adapters.hpp"
#include "secrets/secret_store.hpp"

namespace corvane::app {

int run_shell(const InterfaceSource& interface) {
  auto adapters = platform::open_platform_adapters(std::string(kConfiguration.identifier));
  if (!adapters) {
    std::cerr << "Corvane failed to run: " << adapters.error() << '\n';
    return EXIT_FAILURE;
  }
  const platform::SteadyClock clock;
  // Declared after the adapters and the clock it is built on, so it is destroyed before them.
  input::Gate gate(*adapters->input, clock);
  secrets::SecretStore secrets(*adapters->credentials, kSessionCredential);
  if (auto ran = run_application(*adapters, gate, secrets, interface); !ran) {
    std::cerr << "Corvane failed to run: " << ran.error() << '\n';
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

}  // namespace corvane::app
