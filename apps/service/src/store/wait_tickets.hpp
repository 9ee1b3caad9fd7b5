#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "store/connection.hpp"

namespace corvane::service::store::wait_tickets {

void insert(Connection& connection, std::string_view id, std::string_view user_id,
            std::int64_t ready_at, std::int64_t expires_at);
// When the user's ticket is ready to use, if it exists and has not lapsed at `now`.
std::optional<std::int64_t> ready_at(Connection& connection, std::string_view id,
                                     std::string_view user_id, std::int64_t now);
// A ticket serves one connection.
void remove(Connection& connection, std::string_view id);
void delete_expired(Connection& connection, std::int64_t now);

}  // namespace corvane::service::store::wait_tickets
