#include "store/devices.hpp"

namespace corvane::service::store::devices {

void insert(Connection& connection, const DeviceRow& device) {
  connection
      .prepare(
          "INSERT INTO devices (id, public_id, user_id, name, platform, created_at, last_seen_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .bind(device.id, device.public_id, device.user_id, device.name, device.platform,
            device.created_at, device.last_seen_at)
      .run();
}

bool public_id_taken(Connection& connection, std::string_view public_id) {
  return connection.prepare("SELECT 1 FROM devices WHERE public_id = ?1").bind(public_id).step();
}

std::int64_t count_of_user(Connection& connection, std::string_view user_id) {
  auto& row = connection.prepare("SELECT count(*) FROM devices WHERE user_id = ?1").bind(user_id);
  row.step();
  return row.integer(0);
}

std::vector<DeviceRow> of_user(Connection& connection, std::string_view user_id, std::int64_t limit,
                               std::int64_t offset) {
  auto& rows = connection
                   .prepare(
                       "SELECT id, public_id, user_id, name, platform, created_at, last_seen_at "
                       "FROM devices WHERE user_id = ?1 ORDER BY created_at, id LIMIT ?2 OFFSET ?3")
                   .bind(user_id, limit, offset);
  std::vector<DeviceRow> devices;
  while (rows.step()) {
    devices.push_back(DeviceRow{.id = rows.text(0),
                                .public_id = rows.text(1),
                                .user_id = rows.text(2),
                                .name = rows.text(3),
                                .platform = rows.text(4),
                                .created_at = rows.integer(5),
                                .last_seen_at = rows.integer(6)});
  }
  return devices;
}

bool touch(Connection& connection, std::string_view id, std::string_view user_id,
           std::int64_t last_seen_at) {
  connection.prepare("UPDATE devices SET last_seen_at = ?3 WHERE id = ?1 AND user_id = ?2")
      .bind(id, user_id, last_seen_at)
      .run();
  return connection.changes() > 0;
}

bool remove(Connection& connection, std::string_view id, std::string_view user_id) {
  connection.prepare("DELETE FROM devices WHERE id = ?1 AND user_id = ?2").bind(id, user_id).run();
  return connection.changes() > 0;
}

}  // namespace corvane::service::store::devices
