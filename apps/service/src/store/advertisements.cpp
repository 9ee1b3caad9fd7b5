/*
 * Reads and writes advertisements and the breaks handed out of them. A break moves through its row
 * in ad_impressions: insert_impression creates it, complete_impression stamps completed_at,
 * watched_unused tests that it is completed but not spent, and use_impression stamps used_at. A
 * NULL in either column means that the step has not happened yet. Queries that stop at their first
 * row leave the cached statement open until it is prepared again or the connection's
 * finish_statements() runs.
 */
#include "store/advertisements.hpp"

namespace corvane::service::store::advertisements {
namespace {

// A macro rather than a constant, so that the compiler joins it with each query's ending into one
// literal, which lives as long as Connection::prepare needs. The column order must match the
// indexes in read_row.
#define CORVANE_ADVERTISEMENT_COLUMNS \
  "SELECT id, title, body, link_url, image_url, seconds, created_at FROM advertisements "

AdvertisementRow read_row(const Statement& row) {
  return AdvertisementRow{.id = row.text(0),
                          .title = row.text(1),
                          .body = row.text(2),
                          .link_url = row.optional_text(3),
                          .image_url = row.optional_text(4),
                          .seconds = row.integer(5),
                          .created_at = row.integer(6)};
}

}  // namespace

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

std::optional<AdvertisementRow> random(Connection& connection) {
  // SQLite gives every row a random sort key and keeps the first, so each call reads the whole
  // table and may return the same advertisement again.
  auto& row = connection.prepare(CORVANE_ADVERTISEMENT_COLUMNS "ORDER BY random() LIMIT 1");
  if (!row.step()) {
    return std::nullopt;
  }
  return read_row(row);
}

std::vector<AdvertisementRow> all(Connection& connection) {
  // Rows of one millisecond keep the order they were written in.
  auto& rows = connection.prepare(CORVANE_ADVERTISEMENT_COLUMNS "ORDER BY created_at, rowid");
  std::vector<AdvertisementRow> advertisements;
  while (rows.step()) {
    advertisements.push_back(read_row(rows));
  }
  return advertisements;
}

bool remove(Connection& connection, std::string_view id) {
  connection.prepare("DELETE FROM advertisements WHERE id = ?1").bind(id).run();
  // Counts only rows the DELETE removed directly, not those removed by foreign key actions, so the
  // answer concerns the advertisement alone.
  return connection.changes() > 0;
}

#undef CORVANE_ADVERTISEMENT_COLUMNS

void insert_impression(Connection& connection, std::string_view id, std::string_view user_id,
                       std::string_view advertisement_id, std::int64_t handed_out_at) {
  connection
      .prepare(
          "INSERT INTO ad_impressions (id, user_id, advertisement_id, handed_out_at) "
          "VALUES (?1, ?2, ?3, ?4)")
      .bind(id, user_id, advertisement_id, handed_out_at)
      .run();
}

std::optional<ImpressionRow> find_impression(Connection& connection, std::string_view id,
                                             std::string_view user_id) {
  // The length comes from the advertisement as it is now, not from a copy taken when the break was
  // handed out. An unknown id and another user's break both give no row.
  auto& row = connection
                  .prepare(
                      "SELECT ad_impressions.handed_out_at, ad_impressions.completed_at, "
                      "advertisements.seconds FROM ad_impressions JOIN advertisements ON "
                      "advertisements.id = ad_impressions.advertisement_id "
                      "WHERE ad_impressions.id = ?1 AND ad_impressions.user_id = ?2")
                  .bind(id, user_id);
  if (!row.step()) {
    return std::nullopt;
  }
  return ImpressionRow{.handed_out_at = row.integer(0),
                       .completed_at = row.optional_integer(1),
                       .seconds = row.integer(2)};
}

bool complete_impression(Connection& connection, std::string_view id, std::string_view user_id,
                         std::int64_t completed_at) {
  // Only the first completion counts: after one at 1000, a call at 2000 changes no row, returns
  // false and leaves 1000 in place. The elapsed time is not compared with the advertisement's
  // length here; find_impression supplies both values for that.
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

// Matches by id alone and overwrites an earlier used_at, so the owner and the unused state have to
// be established with watched_unused beforehand.
void use_impression(Connection& connection, std::string_view id, std::int64_t used_at) {
  connection.prepare("UPDATE ad_impressions SET used_at = ?2 WHERE id = ?1")
      .bind(id, used_at)
      .run();
}

}  // namespace corvane::service::store::advertisements
