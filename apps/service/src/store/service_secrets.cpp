/*
 * Reads and writes named text values in service_secrets, one row per name; find returns nothing
 * for an unknown name.
 */
#include "store/service_secrets.hpp"

namespace corvane::service::store::service_secrets {

std::optional<std::string> find(Connection& connection, std::string_view name) {
  auto& row = connection.prepare("SELECT value FROM service_secrets WHERE name = ?1").bind(name);
  if (!row.step()) {
    return std::nullopt;
  }
  return row.text(0);
}

// A second put under the same name overwrites the value, and the earlier one is not kept.
void put(Connection& connection, std::string_view name, std::string_view value) {
  connection
      .prepare(
          "INSERT INTO service_secrets (name, value) VALUES (?1, ?2) "
          "ON CONFLICT (name) DO UPDATE SET value = excluded.value")
      .bind(name, value)
      .run();
}

}  // namespace corvane::service::store::service_secrets
