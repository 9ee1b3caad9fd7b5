#pragma once

#include <cstdint>
#include <string_view>

#include "store/connection.hpp"

namespace corvane::service::store::leases {

// Gives the lease `name` to `holder` until `expires_at`, if it is free, lapsed by `now` or
// already the holder's; whether the holder has it.
bool take(Connection& connection, std::string_view name, std::string_view holder, std::int64_t now,
          std::int64_t expires_at);

// Gives the lease up, if `holder` has it, so another may take it at once.
void release(Connection& connection, std::string_view name, std::string_view holder);

}  // namespace corvane::service::store::leases
