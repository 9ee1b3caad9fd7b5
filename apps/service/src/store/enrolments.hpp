#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.hpp"

namespace corvane::service::store {

// A standing consent: requests of `viewer_user_id` to the device start at once with
// `permissions` granted.
struct EnrolmentRow {
  std::string device_id;
  std::string device_public_id;
  std::string viewer_user_id;
  std::string viewer_email;
  std::string permissions;
  std::int64_t created_at = 0;
};

namespace enrolments {

// Adds the enrolment or replaces its permissions.
void put(Connection& connection, std::string_view device_id, std::string_view viewer_user_id,
         std::string_view permissions, std::int64_t created_at);
bool remove(Connection& connection, std::string_view device_id, std::string_view viewer_user_id);
// The permissions enrolled for the viewer on the device, if any.
std::optional<std::string> permissions_of(Connection& connection, std::string_view device_id,
                                          std::string_view viewer_user_id);
std::vector<EnrolmentRow> all(Connection& connection);

}  // namespace enrolments
}  // namespace corvane::service::store
