/*
 * Keeps wait tickets, each tied to one user and carrying the time it becomes ready and the time it
 * lapses.
 */
#include "store/wait_tickets.hpp"

namespace corvane::service::store::wait_tickets {

void insert(Connection& connection, std::string_view id, std::string_view user_id,
            std::int64_t ready_at, std::int64_t expires_at) {
  connection
      .prepare(
          "INSERT INTO wait_tickets (id, user_id, ready_at, expires_at) VALUES (?1, ?2, ?3, ?4)")
      .bind(id, user_id, ready_at, expires_at)
      .run();
}

// Returns the ready time without comparing it with `now`; that is left to the caller. The expiry
// test is the exact complement of the one in `delete_expired`: a ticket expiring at 1000 is found
// at 999 and deletable at 1000.
std::optional<std::int64_t> ready_at(Connection& connection, std::string_view id,
                                     std::string_view user_id, std::int64_t now) {
  auto& row = connection
                  .prepare(
                      "SELECT ready_at FROM wait_tickets WHERE id = ?1 AND user_id = ?2 AND "
                      "expires_at > ?3")
                  .bind(id, user_id, now);
  if (!row.step()) {
    return std::nullopt;
  }
  return row.integer(0);
}

void remove(Connection& connection, std::string_view id) {
  connection.prepare("DELETE FROM wait_tickets WHERE id = ?1").bind(id).run();
}

void delete_expired(Connection& connection, std::int64_t now) {
  connection.prepare("DELETE FROM wait_tickets WHERE expires_at <= ?1").bind(now).run();
}

}  // namespace corvane::service::store::wait_tickets
