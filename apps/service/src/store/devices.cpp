/*
 * Stores registered devices and answers lookups by public ID, by owner, or by both id and owner.
 * The row queries share one column list and pass through read_row, and lookups of a single device
 * go through read_one, which turns an empty result into nullopt. The public ID lookups search
 * across all users, whereas find_of_user, touch and remove also demand the owner, so a wrong owner
 * and an unknown id give the same answer.
 */
#include "store/devices.hpp"

namespace corvane::service::store::devices {
namespace {

// Joined at compile time with each query's ending, which keeps the whole text a literal as
// Connection::prepare requires. A column added or moved here needs the same change in read_row.
#define CORVANE_DEVICE_COLUMNS \
  "SELECT id, public_id, user_id, name, platform, created_at, last_seen_at FROM devices "

DeviceRow read_row(const Statement& row) {
  return DeviceRow{.id = row.text(0),
                   .public_id = row.text(1),
                   .user_id = row.text(2),
                   .name = row.text(3),
                   .platform = row.text(4),
                   .created_at = row.integer(5),
                   .last_seen_at = row.integer(6)};
}

// Takes a statement that is already bound and reads at most its first row, so the query itself
// must make the match unique or order the rows.
std::optional<DeviceRow> read_one(Statement& row) {
  if (!row.step()) {
    return std::nullopt;
  }
  return read_row(row);
}

}  // namespace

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
  // An aggregate without GROUP BY yields exactly one row, even for a user with no devices, so the
  // result of step() needs no check.
  row.step();
  return row.integer(0);
}

std::vector<DeviceRow> of_user(Connection& connection, std::string_view user_id, std::int64_t limit,
                               std::int64_t offset) {
  // SQLite treats a negative limit as no limit, which lets the default of -1 share this query.
  // With limit 10 and offset 20 the result is the 21st to 30th device; the id keeps pages stable
  // when registration times are equal.
  auto& rows = connection
                   .prepare(CORVANE_DEVICE_COLUMNS
                            "WHERE user_id = ?1 ORDER BY created_at, id LIMIT ?2 OFFSET ?3")
                   .bind(user_id, limit, offset);
  std::vector<DeviceRow> devices;
  while (rows.step()) {
    devices.push_back(read_row(rows));
  }
  return devices;
}

std::optional<DeviceRow> find_by_public_id(Connection& connection, std::string_view public_id) {
  return read_one(
      connection.prepare(CORVANE_DEVICE_COLUMNS "WHERE public_id = ?1").bind(public_id));
}

std::optional<DeviceRow> latest_of_user(Connection& connection, std::string_view user_id) {
  // When several devices were last seen at the same moment, the smallest id wins, so repeated
  // calls agree.
  return read_one(connection
                      .prepare(CORVANE_DEVICE_COLUMNS
                               "WHERE user_id = ?1 ORDER BY last_seen_at DESC, id LIMIT 1")
                      .bind(user_id));
}

std::optional<DeviceRow> find_of_user(Connection& connection, std::string_view id,
                                      std::string_view user_id) {
  return read_one(connection.prepare(CORVANE_DEVICE_COLUMNS "WHERE id = ?1 AND user_id = ?2")
                      .bind(id, user_id));
}

bool touch(Connection& connection, std::string_view id, std::string_view user_id,
           std::int64_t last_seen_at) {
  connection.prepare("UPDATE devices SET last_seen_at = ?3 WHERE id = ?1 AND user_id = ?2")
      .bind(id, user_id, last_seen_at)
      .run();
  // SQLite counts matched rows even if the value stays the same, so writing an unchanged
  // last_seen_at still returns true. False therefore means that the user has no such device.
  return connection.changes() > 0;
}

bool remove(Connection& connection, std::string_view id, std::string_view user_id) {
  connection.prepare("DELETE FROM devices WHERE id = ?1 AND user_id = ?2").bind(id, user_id).run();
  return connection.changes() > 0;
}

#undef CORVANE_DEVICE_COLUMNS

}  // namespace corvane::service::store::devices
