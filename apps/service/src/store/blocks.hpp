#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.hpp"

namespace corvane::service::store {

// Someone a user refuses requests from, with who they are now as their user row tells.
struct BlockRow {
  std::string id{};
  std::string blocked_user_id{};
  std::int64_t created_at = 0;
  std::string blocked_display_name{};
  std::optional<std::string> blocked_email{};
  bool blocked_is_guest = false;
};

namespace blocks {

// Records that `owner_user_id` refuses requests from `blocked_user_id`; blocking again keeps
// the first record.
void insert(Connection& connection, std::string_view id, std::string_view owner_user_id,
            std::string_view blocked_user_id, std::int64_t created_at);
bool is_blocked(Connection& connection, std::string_view owner_user_id,
                std::string_view blocked_user_id);
// The people `owner_user_id` blocked, the latest first.
std::vector<BlockRow> of_owner(Connection& connection, std::string_view owner_user_id);
// Only a block of `owner_user_id` is removed; false when there is none.
bool remove(Connection& connection, std::string_view id, std::string_view owner_user_id);

}  // namespace blocks
}  // namespace corvane::service::store
