#pragma once

#include <cstdint>
#include <string_view>

#include "store/connection.hpp"

namespace corvane::service::store::blocks {

// Records that `owner_user_id` refuses requests from `blocked_user_id`; blocking again keeps
// the first record.
void insert(Connection& connection, std::string_view id, std::string_view owner_user_id,
            std::string_view blocked_user_id, std::int64_t created_at);
bool is_blocked(Connection& connection, std::string_view owner_user_id,
                std::string_view blocked_user_id);

}  // namespace corvane::service::store::blocks
