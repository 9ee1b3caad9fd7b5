#pragma once

#include <ostream>

#include "cli/arguments.hpp"
#include "store/store.hpp"

namespace corvane::service::cli {

// `enrol`, `unenrol` and `enrolments`; throws CommandRefusal.
void run_enrolment_command(store::Store& store, const Invocation& invocation, std::ostream& out);

}  // namespace corvane::service::cli
