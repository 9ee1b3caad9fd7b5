#pragma once

#include <ostream>

#include "cli/arguments.hpp"

namespace corvane::service::cli {

// Runs one of the operator's commands on the database of the invocation's settings, which must
// already exist; a running service sees the change at its next request. Reports go to `out`,
// refusals to `error`; the answer is the process's exit status.
int run_operator_command(const Invocation& invocation, std::ostream& out, std::ostream& error);

}  // namespace corvane::service::cli
