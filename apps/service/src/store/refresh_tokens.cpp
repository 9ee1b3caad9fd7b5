/*
 * Stores refresh tokens by digest and answers which sign-ins can still be refreshed. Each function
 * runs a single statement on the caller's connection, so a rotation and the insert of its
 * successor are atomic only inside one transaction of the caller. The liveness queries want an
 * unrotated token with `expires_at` later than `now`, and `delete_expired` removes those at or
 * before `now`, so the two conditions meet without gap or overlap.
 */
#include "store/refresh_tokens.hpp"

namespace corvane::service::store::refresh_tokens {

void insert(Connection& connection, const RefreshTokenRow& token) {
  connection
      .prepare(
          "INSERT INTO refresh_tokens (token_hash, family, user_id, expires_at, rotated, "
          "from_guest) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
      .bind(token.token_hash, token.family, token.user_id, token.expires_at, token.rotated,
            token.from_guest)
      .run();
}

// Matches on the digest alone, so a rotated or lapsed token is returned too; the caller has to
// look at `rotated` and `expires_at` itself.
std::optional<RefreshTokenRow> find(Connection& connection, std::string_view token_hash) {
  auto& row = connection
                  .prepare(
                      "SELECT token_hash, family, user_id, expires_at, rotated, from_guest FROM "
                      "refresh_tokens WHERE token_hash = ?1")
                  .bind(token_hash);
  if (!row.step()) {
    return std::nullopt;
  }
  return RefreshTokenRow{.token_hash = row.text(0),
                         .family = row.text(1),
                         .user_id = row.text(2),
                         .expires_at = row.integer(3),
                         .rotated = row.integer(4) != 0,
                         .from_guest = row.integer(5) != 0};
}

bool any_live_of_user(Connection& connection, std::string_view user_id, std::int64_t now) {
  // A family's rotated tokens can no longer be refreshed; its newest one can, until it expires.
  return connection
      .prepare(
          "SELECT 1 FROM refresh_tokens WHERE user_id = ?1 AND rotated = 0 AND from_guest = 0 AND "
          "expires_at > ?2 LIMIT 1")
      .bind(user_id, now)
      .step();
}

// Counts families begun as a guest as well, unlike `any_live_of_user`. A token with `expires_at`
// 1000 keeps its family live at 999 but not at 1000.
bool family_live(Connection& connection, std::string_view family, std::int64_t now) {
  return connection
      .prepare(
          "SELECT 1 FROM refresh_tokens WHERE family = ?1 AND rotated = 0 AND expires_at > ?2 "
          "LIMIT 1")
      .bind(family, now)
      .step();
}

// The row stays, so `find` still returns the token, now with `rotated` set. An unknown digest
// changes nothing and is not reported.
void mark_rotated(Connection& connection, std::string_view token_hash) {
  connection.prepare("UPDATE refresh_tokens SET rotated = 1 WHERE token_hash = ?1")
      .bind(token_hash)
      .run();
}

void delete_family(Connection& connection, std::string_view family) {
  connection.prepare("DELETE FROM refresh_tokens WHERE family = ?1").bind(family).run();
}

void delete_expired(Connection& connection, std::int64_t now) {
  connection.prepare("DELETE FROM refresh_tokens WHERE expires_at <= ?1").bind(now).run();
}

void delete_of_user(Connection& connection, std::string_view user_id) {
  connection.prepare("DELETE FROM refresh_tokens WHERE user_id = ?1").bind(user_id).run();
}

// If `kept_family` is none of the user's families, all of the user's tokens go.
void delete_other_families(Connection& connection, std::string_view user_id,
                           std::string_view kept_family) {
  connection.prepare("DELETE FROM refresh_tokens WHERE user_id = ?1 AND family <> ?2")
      .bind(user_id, kept_family)
      .run();
}

}  // namespace corvane::service::store::refresh_tokens
