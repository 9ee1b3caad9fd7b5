#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.hpp"

namespace corvane::service::store {

// A computer registered by a user; `public_id` is the nine-digit ID people read out.
struct DeviceRow {
  std::string id;
  std::string public_id;
  std::string user_id;
  std::string name;
  std::string platform;
  std::int64_t created_at = 0;
  std::int64_t last_seen_at = 0;
};

namespace devices {

void insert(Connection& connection, const DeviceRow& device);
bool public_id_taken(Connection& connection, std::string_view public_id);
std::int64_t count_of_user(Connection& connection, std::string_view user_id);
// The user's devices in the order they were registered, all of them unless `limit` is given.
std::vector<DeviceRow> of_user(Connection& connection, std::string_view user_id,
                               std::int64_t limit = std::numeric_limits<std::int64_t>::max(),
                               std::int64_t offset = 0);
std::optional<DeviceRow> find_by_public_id(Connection& connection, std::string_view public_id);
// The user's device seen most recently, if the user has any.
std::optional<DeviceRow> latest_of_user(Connection& connection, std::string_view user_id);
// Only a device of `user_id` is found, changed or removed; false when there is none.
std::optional<DeviceRow> find_of_user(Connection& connection, std::string_view id,
                                      std::string_view user_id);
bool touch(Connection& connection, std::string_view id, std::string_view user_id,
           std::int64_t last_seen_at);
bool remove(Connection& connection, std::string_view id, std::string_view user_id);

}  // namespace devices
}  // namespace corvane::service::store
