/*
 * Stores and reads the notifications of users. The two queries that return whole rows share one
 * column list, and read_row picks its values by position, so the macro and read_row must change
 * together. Apart from the insert, the statements filter by user_id, so an id alone does not reach
 * another user's row.
 */
#include "store/notifications.hpp"

namespace corvane::service::store::notifications {
namespace {

// The text ends in a space because the WHERE clause is joined to it as an adjacent literal.
#define CORVANE_NOTIFICATION_COLUMNS \
  "SELECT id, user_id, title, body, created_at, read_at FROM notifications "

NotificationRow read_row(const Statement& row) {
  return NotificationRow{.id = row.text(0),
                         .user_id = row.text(1),
                         .title = row.text(2),
                         .body = row.text(3),
                         .created_at = row.integer(4),
                         .read_at = row.optional_integer(5)};
}

}  // namespace

void insert(Connection& connection, const NotificationRow& notification) {
  connection
      .prepare(
          "INSERT INTO notifications (id, user_id, title, body, created_at, read_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
      .bind(notification.id, notification.user_id, notification.title, notification.body,
            notification.created_at, notification.read_at)
      .run();
}

// Offsets count from the newest row. With a limit of 20, an insert between reading offset 0 and
// offset 20 makes the last row of the first page appear again on the second.
std::vector<NotificationRow> of_user(Connection& connection, std::string_view user_id,
                                     std::int64_t limit, std::int64_t offset) {
  // Rows of one millisecond keep the order they were written in.
  auto& rows = connection
                   .prepare(CORVANE_NOTIFICATION_COLUMNS
                            "WHERE user_id = ?1 ORDER BY created_at DESC, rowid DESC "
                            "LIMIT ?2 OFFSET ?3")
                   .bind(user_id, limit, offset);
  std::vector<NotificationRow> notifications;
  while (rows.step()) {
    notifications.push_back(read_row(rows));
  }
  return notifications;
}

std::int64_t count_of_user(Connection& connection, std::string_view user_id) {
  auto& row =
      connection.prepare("SELECT count(*) FROM notifications WHERE user_id = ?1").bind(user_id);
  // A count(*) without GROUP BY yields one row even when nothing matches, so a user without
  // notifications gives 0.
  row.step();
  return row.integer(0);
}

std::optional<NotificationRow> find_of_user(Connection& connection, std::string_view id,
                                            std::string_view user_id) {
  auto& row = connection.prepare(CORVANE_NOTIFICATION_COLUMNS "WHERE id = ?1 AND user_id = ?2")
                  .bind(id, user_id);
  // An unknown id and an id of another user look the same to the caller.
  if (!row.step()) {
    return std::nullopt;
  }
  return read_row(row);
}

// Marking at 1000 and again at 2000 leaves 1000, since the second call matches no row; the caller
// is not told.
void mark_read(Connection& connection, std::string_view id, std::string_view user_id,
               std::int64_t read_at) {
  connection
      .prepare(
          "UPDATE notifications SET read_at = ?3 WHERE id = ?1 AND user_id = ?2 AND "
          "read_at IS NULL")
      .bind(id, user_id, read_at)
      .run();
}

#undef CORVANE_NOTIFICATION_COLUMNS

}  // namespace corvane::service::store::notifications
