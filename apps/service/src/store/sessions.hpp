#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.hpp"

namespace corvane::service::store {

// A request to view a device and, once approved, the session that follows. The viewer's
// name, e-mail and guest flag are read from the viewer's user row with the session.
struct SessionRow {
  std::string id{};
  std::string device_id{};
  std::string device_public_id{};
  std::string device_name{};
  std::string owner_user_id{};
  std::string viewer_user_id{};
  std::string viewer_public_id{};
  std::string viewer_device_name{};
  std::string status{};
  std::optional<std::string> end_reason{};
  std::string requested{};
  std::string granted{};
  std::int64_t created_at = 0;
  std::optional<std::int64_t> expires_at{};
  std::optional<std::int64_t> started_at{};
  std::optional<std::int64_t> must_end_at{};
  std::optional<std::int64_t> ended_at{};
  // From the viewer's user row.
  std::string viewer_display_name{};
  std::string viewer_email{};
  bool viewer_is_guest = false;
};

// A device a viewer connected to, with the time of the latest connection.
struct RecentDeviceRow {
  std::string public_id;
  std::string name;
  std::int64_t last_at = 0;
};

// What a viewer used on one day: the sessions that started, the milliseconds of session time
// and the distinct devices connected to or waiting for an answer.
struct DayUsage {
  std::int64_t sessions = 0;
  std::int64_t milliseconds = 0;
  std::vector<std::string> device_public_ids{};
};

namespace sessions {

void insert(Connection& connection, const SessionRow& session);
std::optional<SessionRow> find(Connection& connection, std::string_view id);

// Makes a pending session active; false when it is no longer pending.
bool activate(Connection& connection, std::string_view id, std::string_view granted,
              std::int64_t started_at, std::optional<std::int64_t> must_end_at);
// Replaces the permissions of an active session; false when it is not active.
bool set_granted(Connection& connection, std::string_view id, std::string_view granted);
// Ends a pending or active session with `status` and `reason`; false when it had already ended,
// so that nothing is ever ended twice.
bool finish(Connection& connection, std::string_view id, std::string_view status,
            std::string_view reason, std::int64_t ended_at);

// The pending and active sessions of a device, by its public ID.
std::vector<SessionRow> open_of_device(Connection& connection, std::string_view device_public_id);
// Pending requests for the devices of `owner_user_id` whose deadline is after `now`, oldest first.
std::vector<SessionRow> incoming(Connection& connection, std::string_view owner_user_id,
                                 std::int64_t now);
// Sessions in which the user is host or viewer, newest first.
std::vector<SessionRow> of_participant(Connection& connection, std::string_view user_id,
                                       std::int64_t limit, std::int64_t offset);
std::int64_t count_of_participant(Connection& connection, std::string_view user_id);
// The devices the viewer connected to, latest connection first.
std::vector<RecentDeviceRow> recent_devices(Connection& connection, std::string_view viewer_user_id,
                                            std::int64_t limit);
// Pending requests whose deadline has come, and active sessions past their plan's end.
std::vector<SessionRow> expired_requests(Connection& connection, std::int64_t now);
std::vector<SessionRow> overrun_sessions(Connection& connection, std::int64_t now);
// The viewer's use of the day [day_start, now].
DayUsage day_usage(Connection& connection, std::string_view viewer_user_id, std::int64_t day_start,
                   std::int64_t now);

}  // namespace sessions
}  // namespace corvane::service::store
