#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/connection.hpp"

namespace corvane::service::store::service_secrets {

// The service's own secret called `name` (for example the token signing key), if kept.
std::optional<std::string> find(Connection& connection, std::string_view name);
void put(Connection& connection, std::string_view name, std::string_view value);

}  // namespace corvane::service::store::service_secrets
