/*
 * Keeps viewing sessions from request to end and derives lists, recent devices and daily usage
 * from the same table. A row moves from 'Pending' to 'Active' through `activate`, and from either
 * to its final status through `finish`; the status test sits inside each UPDATE, so of two
 * competing changes only the first takes effect. `expires_at` is the deadline of a pending request
 * and is cleared on leaving that state, while `started_at` stays NULL for a request that was never
 * activated. The queries answering whole sessions share one column list and one reader.
 */
#include "store/sessions.hpp"

namespace corvane::service::store::sessions {
namespace {

// Every query that answers sessions selects these columns in this order, so that one function
// reads them. SQLite takes adjacent string literals as one statement text.
#define CORVANE_SESSION_COLUMNS                                                          \
  "SELECT s.id, s.device_id, s.device_public_id, s.device_name, s.owner_user_id, "       \
  "s.viewer_user_id, s.viewer_public_id, s.viewer_device_name, s.status, s.end_reason, " \
  "s.requested, s.granted, s.created_at, s.expires_at, s.started_at, s.must_end_at, "    \
  "s.ended_at, u.display_name, coalesce(u.email, ''), u.is_guest "                       \
  "FROM sessions s JOIN users u ON u.id = s.viewer_user_id "

// Reads by position, counted from 0, so a column added to or moved in CORVANE_SESSION_COLUMNS
// needs the same change here. Needs a row that `step` has just delivered. The last three fields
// come from the joined user; as the join is an inner one, a session whose viewer has no user row
// is not found at all.
SessionRow read_row(const Statement& row) {
  return SessionRow{.id = row.text(0),
                    .device_id = row.text(1),
                    .device_public_id = row.text(2),
                    .device_name = row.text(3),
                    .owner_user_id = row.text(4),
                    .viewer_user_id = row.text(5),
                    .viewer_public_id = row.text(6),
                    .viewer_device_name = row.text(7),
                    .status = row.text(8),
                    .end_reason = row.optional_text(9),
                    .requested = row.text(10),
                    .granted = row.text(11),
                    .created_at = row.integer(12),
                    .expires_at = row.optional_integer(13),
                    .started_at = row.optional_integer(14),
                    .must_end_at = row.optional_integer(15),
                    .ended_at = row.optional_integer(16),
                    .viewer_display_name = row.text(17),
                    .viewer_email = row.text(18),
                    .viewer_is_guest = row.integer(19) != 0};
}

// Steps the statement to its end and copies each row out, so the result no longer depends on the
// statement. No match gives an empty vector.
std::vector<SessionRow> read_rows(Statement& rows) {
  std::vector<SessionRow> sessions;
  while (rows.step()) {
    sessions.push_back(read_row(rows));
  }
  return sessions;
}

}  // namespace

// Writes the 17 columns of the sessions table; the three viewer fields taken from the user row are
// left out. Status and times are stored as given, with empty optionals meant for the nullable
// columns.
void insert(Connection& connection, const SessionRow& session) {
  connection
      .prepare(
          "INSERT INTO sessions (id, device_id, device_public_id, device_name, owner_user_id, "
          "viewer_user_id, viewer_public_id, viewer_device_name, status, end_reason, requested, "
          "granted, created_at, expires_at, started_at, must_end_at, ended_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)")
      .bind(session.id, session.device_id, session.device_public_id, session.device_name,
            session.owner_user_id, session.viewer_user_id, session.viewer_public_id,
            session.viewer_device_name, session.status, session.end_reason, session.requested,
            session.granted, session.created_at, session.expires_at, session.started_at,
            session.must_end_at, session.ended_at)
      .run();
}

std::optional<SessionRow> find(Connection& connection, std::string_view id) {
  auto& row = connection.prepare(CORVANE_SESSION_COLUMNS "WHERE s.id = ?1").bind(id);
  if (!row.step()) {
    return std::nullopt;
  }
  return read_row(row);
}

// Clearing `expires_at` takes the request's deadline away once it is answered. An empty
// `must_end_at` leaves the session without a forced end, since `overrun_sessions` does not match
// NULL.
bool activate(Connection& connection, std::string_view id, std::string_view granted,
              std::int64_t started_at, std::optional<std::int64_t> must_end_at) {
  connection
      .prepare(
          "UPDATE sessions SET status = 'Active', granted = ?2, started_at = ?3, "
          "must_end_at = ?4, expires_at = NULL WHERE id = ?1 AND status = 'Pending'")
      .bind(id, granted, started_at, must_end_at)
      .run();
  // Reports on the latest write of this connection, so no other write may come between the UPDATE
  // and this line. Zero rows means an unknown id or a session that is not pending.
  return connection.changes() > 0;
}

bool set_granted(Connection& connection, std::string_view id, std::string_view granted) {
  connection.prepare("UPDATE sessions SET granted = ?2 WHERE id = ?1 AND status = 'Active'")
      .bind(id, granted)
      .run();
  return connection.changes() > 0;
}

// `status` must be neither 'Pending' nor 'Active', because the guard recognises an ended session
// by that alone. `started_at` is left as it is: a request that ends unanswered keeps it NULL, and
// `recent_devices` and the time sum of `day_usage` skip it for that reason.
bool finish(Connection& connection, std::string_view id, std::string_view status,
            std::string_view reason, std::int64_t ended_at) {
  connection
      .prepare(
          "UPDATE sessions SET status = ?2, end_reason = ?3, ended_at = ?4, expires_at = NULL "
          "WHERE id = ?1 AND status IN ('Pending', 'Active')")
      .bind(id, status, reason, ended_at)
      .run();
  return connection.changes() > 0;
}

std::vector<SessionRow> open_of_device(Connection& connection, std::string_view device_public_id) {
  return read_rows(connection
                       .prepare(CORVANE_SESSION_COLUMNS
                                "WHERE s.device_public_id = ?1 AND s.status IN ('Pending', "
                                "'Active') ORDER BY s.created_at, s.id")
                       .bind(device_public_id));
}

// The strict comparison complements `expired_requests`: a request with deadline 1000 is listed
// here at 999 and there from 1000 on.
std::vector<SessionRow> incoming(Connection& connection, std::string_view owner_user_id,
                                 std::int64_t now) {
  return read_rows(connection
                       .prepare(CORVANE_SESSION_COLUMNS
                                "WHERE s.owner_user_id = ?1 AND s.status = 'Pending' "
                                "AND s.expires_at > ?2 ORDER BY s.created_at, s.id")
                       .bind(owner_user_id, now));
}

// UNION drops duplicates, so a user who both owns the device and views it gets that session once.
// The id breaks ties between equal creation times, which keeps the order fixed from one page to
// the next.
std::vector<SessionRow> of_participant(Connection& connection, std::string_view user_id,
                                       std::int64_t limit, std::int64_t offset) {
  return read_rows(connection
                       .prepare(CORVANE_SESSION_COLUMNS
                                "WHERE s.id IN (SELECT id FROM sessions WHERE owner_user_id = ?1 "
                                "UNION SELECT id FROM sessions WHERE viewer_user_id = ?1) "
                                "ORDER BY s.created_at DESC, s.id LIMIT ?2 OFFSET ?3")
                       .bind(user_id, limit, offset));
}

// Uses the same UNION as `of_participant`, so the total agrees with the rows that can be paged
// through.
std::int64_t count_of_participant(Connection& connection, std::string_view user_id) {
  auto& row = connection
                  .prepare(
                      "SELECT count(*) FROM (SELECT id FROM sessions WHERE owner_user_id = ?1 "
                      "UNION SELECT id FROM sessions WHERE viewer_user_id = ?1) participated")
                  .bind(user_id);
  row.step();
  return row.integer(0);
}

// Numbers the started sessions of each device from the latest back and keeps number 1. With device
// A started at 100 and 300 and B at 200, the result is A with 300, then B with 200. The limit
// applies after that step, so it counts devices and not sessions.
std::vector<RecentDeviceRow> recent_devices(Connection& connection, std::string_view viewer_user_id,
                                            std::int64_t limit) {
  // The device's name is the one of its latest connection.
  auto& rows = connection
                   .prepare(
                       "SELECT device_public_id, device_name, started_at FROM (SELECT "
                       "device_public_id, device_name, started_at, row_number() OVER (PARTITION "
                       "BY device_public_id ORDER BY started_at DESC, id) AS newest FROM sessions "
                       "WHERE viewer_user_id = ?1 AND started_at IS NOT NULL) latest "
                       "WHERE newest = 1 ORDER BY started_at DESC, device_public_id LIMIT ?2")
                   .bind(viewer_user_id, limit);
  std::vector<RecentDeviceRow> devices;
  while (rows.step()) {
    devices.push_back(RecentDeviceRow{
        .public_id = rows.text(0), .name = rows.text(1), .last_at = rows.integer(2)});
  }
  return devices;
}

std::vector<SessionRow> expired_requests(Connection& connection, std::int64_t now) {
  return read_rows(
      connection
          .prepare(CORVANE_SESSION_COLUMNS "WHERE s.status = 'Pending' AND s.expires_at <= ?1")
          .bind(now));
}

// `finish` has to be called on the returned sessions; until then each later call returns them
// again.
std::vector<SessionRow> overrun_sessions(Connection& connection, std::int64_t now) {
  return read_rows(
      connection
          .prepare(CORVANE_SESSION_COLUMNS "WHERE s.status = 'Active' AND s.must_end_at <= ?1")
          .bind(now));
}

// Three queries over different sets of sessions; run them in one transaction if the figures must
// agree. Take `day_start` 1000 and `now` 5000, with one session from 400 to 1600 and one open
// since 4500. Only the second counts as started that day, yet the time is 600 + 500 = 1100: starts
// are raised to `day_start`, and missing or later ends become `now`.
DayUsage day_usage(Connection& connection, std::string_view viewer_user_id, std::int64_t day_start,
                   std::int64_t now) {
  DayUsage usage;
  auto& count = connection
                    .prepare(
                        "SELECT count(*) FROM sessions WHERE viewer_user_id = ?1 AND "
                        "started_at >= ?2")
                    .bind(viewer_user_id, day_start);
  count.step();
  usage.sessions = count.integer(0);
  // Only the part of each session that falls on the day counts.
  auto& time =
      connection
          .prepare(
              "SELECT coalesce(sum(CASE WHEN coalesce(ended_at, ?3) < ?3 THEN ended_at ELSE ?3 "
              "END - CASE WHEN started_at > ?2 THEN started_at ELSE ?2 END), 0) FROM sessions "
              "WHERE viewer_user_id = ?1 AND started_at IS NOT NULL AND started_at < ?3 AND "
              "coalesce(ended_at, ?3) > ?2")
          .bind(viewer_user_id, day_start, now);
  // An aggregate without GROUP BY yields one row even when nothing matches; the outer coalesce
  // then turns the NULL sum into 0.
  time.step();
  usage.milliseconds = time.integer(0);
  // A session still waiting for its answer counts as a device in use, so a guest cannot hold
  // requests to several devices at once.
  auto& devices = connection
                      .prepare(
                          "SELECT DISTINCT device_public_id FROM sessions WHERE viewer_user_id = "
                          "?1 AND created_at >= ?2 AND (started_at IS NOT NULL OR status = "
                          "'Pending') ORDER BY device_public_id")
                      .bind(viewer_user_id, day_start);
  // Devices are chosen by `created_at`, not `started_at`, so a session requested before
  // `day_start` adds time but no device. A request that ended without starting adds none either.
  while (devices.step()) {
    usage.device_public_ids.push_back(devices.text(0));
  }
  return usage;
}

#undef CORVANE_SESSION_COLUMNS

}  // namespace corvane::service::store::sessions
