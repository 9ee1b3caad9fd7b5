#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.hpp"

namespace corvane::service::store {

// A message the service left for a user; `read_at` is empty while it is unread.
struct NotificationRow {
  std::string id{};
  std::string user_id{};
  std::string title{};
  std::string body{};
  std::int64_t created_at = 0;
  std::optional<std::int64_t> read_at{};
};

namespace notifications {

void insert(Connection& connection, const NotificationRow& notification);
// The user's notifications, newest first.
std::vector<NotificationRow> of_user(Connection& connection, std::string_view user_id,
                                     std::int64_t limit, std::int64_t offset);
std::int64_t count_of_user(Connection& connection, std::string_view user_id);
// Only a notification of `user_id` is found or marked; a read one keeps its first reading.
std::optional<NotificationRow> find_of_user(Connection& connection, std::string_view id,
                                            std::string_view user_id);
void mark_read(Connection& connection, std::string_view id, std::string_view user_id,
               std::int64_t read_at);

}  // namespace notifications
}  // namespace corvane::service::store
