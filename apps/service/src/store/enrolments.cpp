/*
 * Keeps the enrolments table, which holds one row per pair of device and viewer. The functions put
 * and remove write that row, permissions_of looks up one pair, and all joins the pairs with
 * devices and users for listing. They hold no state of their own: they run on the caller's
 * connection and open no transaction.
 */
#include "store/enrolments.hpp"

namespace corvane::service::store::enrolments {

// A second put for the same pair changes the permissions and leaves created_at alone: after calls
// with 1000 and then 2000 the row still says 1000.
void put(Connection& connection, std::string_view device_id, std::string_view viewer_user_id,
         std::string_view permissions, std::int64_t created_at) {
  connection
      .prepare(
          "INSERT INTO enrolments (device_id, viewer_user_id, permissions, created_at) "
          "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (device_id, viewer_user_id) "
          "DO UPDATE SET permissions = excluded.permissions")
      .bind(device_id, viewer_user_id, permissions, created_at)
      .run();
}

bool remove(Connection& connection, std::string_view device_id, std::string_view viewer_user_id) {
  connection.prepare("DELETE FROM enrolments WHERE device_id = ?1 AND viewer_user_id = ?2")
      .bind(device_id, viewer_user_id)
      .run();
  // The count belongs to the DELETE just run, so no other write may come in between; false means
  // the pair was not enrolled.
  return connection.changes() > 0;
}

std::optional<std::string> permissions_of(Connection& connection, std::string_view device_id,
                                          std::string_view viewer_user_id) {
  auto& row = connection
                  .prepare(
                      "SELECT permissions FROM enrolments WHERE device_id = ?1 AND "
                      "viewer_user_id = ?2")
                  .bind(device_id, viewer_user_id);
  // The permissions column is NOT NULL, so an empty result means there is no such row.
  if (!row.step()) {
    return std::nullopt;
  }
  return row.text(0);
}

std::vector<EnrolmentRow> all(Connection& connection) {
  // An account may have no e-mail, hence the empty string in its place; SQLite sorts those NULLs
  // first within a device.
  auto& rows = connection.prepare(
      "SELECT e.device_id, d.public_id, e.viewer_user_id, coalesce(u.email, ''), e.permissions, "
      "e.created_at FROM enrolments e JOIN devices d ON d.id = e.device_id "
      "JOIN users u ON u.id = e.viewer_user_id ORDER BY d.public_id, u.email");
  std::vector<EnrolmentRow> enrolments;
  while (rows.step()) {
    enrolments.push_back(EnrolmentRow{.device_id = rows.text(0),
                                      .device_public_id = rows.text(1),
                                      .viewer_user_id = rows.text(2),
                                      .viewer_email = rows.text(3),
                                      .permissions = rows.text(4),
                                      .created_at = rows.integer(5)});
  }
  return enrolments;
}

}  // namespace corvane::service::store::enrolments
