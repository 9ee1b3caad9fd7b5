#pragma once

#include "app/application.hpp"

namespace corvane::app {

/// The whole process after its entry: opens this platform's adapters, builds the gate and the
/// secret store, runs the application on `interface` until its window closes, and answers the
/// exit status. A failure to start is printed to standard error after "Corvane failed to run: ".
int run_shell(const InterfaceSource& interface);

}  // namespace corvane::app
