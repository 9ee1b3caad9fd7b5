#pragma once

#include <string_view>

namespace corvane::service::cli {

// The help --help prints, written out from the tables of command words and flags, with each
// flag's default as a default-constructed Settings holds it.
std::string_view usage();

}  // namespace corvane::service::cli
