#pragma once

#include <ostream>

#include "cli/arguments.hpp"
#include "store/store.hpp"

namespace corvane::service::cli {

// `advertise`, `advertisements` and `unadvertise`; throws CommandRefusal.
void run_advertisement_command(store::Store& store, const Invocation& invocation,
                               std::ostream& out);

}  // namespace corvane::service::cli
