/*
 * Keeps one row per lease name, and does the check of who may have it and the write in the same
 * statement, so no other instance can slip between them.
 */
#include "store/leases.hpp"

namespace corvane::service::store::leases {

bool take(Connection& connection, std::string_view name, std::string_view holder, std::int64_t now,
          std::int64_t expires_at) {
  connection
      .prepare(
          "INSERT INTO leases (name, holder, expires_at) VALUES (?1, ?2, ?4) "
          "ON CONFLICT (name) DO UPDATE SET holder = excluded.holder, "
          "expires_at = excluded.expires_at "
          "WHERE leases.holder = excluded.holder OR leases.expires_at <= ?3")
      .bind(name, holder, now, expires_at)
      .run();
  // An unexpired lease of another holder fails the WHERE, leaving 0 rows changed.
  return connection.changes() > 0;
}

void release(Connection& connection, std::string_view name, std::string_view holder) {
  connection.prepare("DELETE FROM leases WHERE name = ?1 AND holder = ?2").bind(name, holder).run();
}

}  // namespace corvane::service::store::leases
