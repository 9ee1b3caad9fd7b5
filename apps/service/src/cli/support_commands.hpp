#pragma once

#include <ostream>

#include "cli/arguments.hpp"
#include "store/store.hpp"

namespace corvane::service::cli {

// `staff`, `unstaff`, `tickets`, `ticket`, `reply` and `close-ticket` and `abuse-reports`; throws CommandRefusal.
void run_support_command(store::Store& store, const Invocation& invocation, std::ostream& out);

}  // namespace corvane::service::cli
