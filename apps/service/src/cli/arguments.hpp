#pragma once

#include <span>
#include <string_view>

#include "cli/invocation.hpp"
#include "cli/settings_error.hpp"
#include "cli/usage.hpp"

namespace corvane::service::cli {

// Reads the arguments that follow the program name, by the tables of flags and command words.
Invocation parse_arguments(std::span<const std::string_view> arguments);

}  // namespace corvane::service::cli
