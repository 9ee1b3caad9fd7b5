#include "store/advertisements.hpp"

namespace corvane::service::store::advertisements {

void insert(Connection& connection, const AdvertisementRow& advertisement) {
  connection
      .prepare(
          "INSERT INTO advertisements (id, title, body, link_url, image_url, seconds, created_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .bind(advertisement.id, advertisement.title, advertisement.body, advertisement.link_url,
            advertisement.image_url, advertisement.seconds, advertisement.created_at)
      .run();
}

bool any(Connection& connection) {
  return connection.prepare("SELECT 1 FROM advertisements LIMIT 1").step();
}

void insert_impression(Connection& connection, std::string_view id, std::string_view user_id,
                       std::string_view advertisement_id, std::int64_t handed_out_at) {
  connection
      .prepare(
          "INSERT INTO ad_impressions (id, user_id, advertisement_id, handed_out_at) "
          "VALUES (?1, ?2, ?3, ?4)")
      .bind(id, user_id, advertisement_id, handed_out_at)
      .run();
}

bool complete_impression(Connection& connection, std::string_view id, std::string_view user_id,
                         std::int64_t completed_at) {
  connection
      .prepare(
          "UPDATE ad_impressions SET completed_at = ?3 WHERE id = ?1 AND user_id = ?2 AND "
          "completed_at IS NULL")
      .bind(id, user_id, completed_at)
      .run();
  return connection.changes() > 0;
}

bool watched_unused(Connection& connection, std::string_view id, std::string_view user_id) {
  return connection
      .prepare(
          "SELECT 1 FROM ad_impressions WHERE id = ?1 AND user_id = ?2 AND completed_at IS NOT "
          "NULL AND used_at IS NULL")
      .bind(id, user_id)
      .step();
}

void use_impression(Connection& connection, std::string_view id, std::int64_t used_at) {
  connection.prepare("UPDATE ad_impressions SET used_at = ?2 WHERE id = ?1")
      .bind(id, used_at)
      .run();
}

}  // namespace corvane::service::store::advertisements
