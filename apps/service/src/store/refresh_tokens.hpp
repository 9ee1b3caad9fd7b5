#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/connection.hpp"

namespace corvane::service::store {

// A refresh token, kept by its digest. Each sign-in starts a family; each refresh rotates the
// presented token out and adds its successor to the same family.
struct RefreshTokenRow {
  std::string token_hash;
  std::string family;
  std::string user_id;
  std::int64_t expires_at = 0;
  bool rotated = false;
  // The family began while its user was a guest; an upgraded guest keeps it on that computer.
  bool from_guest = false;
};

namespace refresh_tokens {

void insert(Connection& connection, const RefreshTokenRow& token);
std::optional<RefreshTokenRow> find(Connection& connection, std::string_view token_hash);
// Whether the user holds a sign-in begun with the account's password (not as a guest) that can
// still be refreshed at `now`.
bool any_live_of_user(Connection& connection, std::string_view user_id, std::int64_t now);
// Whether the sign-in `family` still holds a token that can be refreshed at `now`.
bool family_live(Connection& connection, std::string_view family, std::int64_t now);
void mark_rotated(Connection& connection, std::string_view token_hash);
void delete_family(Connection& connection, std::string_view family);
// Forgets every token that has lapsed by `now`: kept rotated tokens pile up otherwise.
void delete_expired(Connection& connection, std::int64_t now);
// Signs the user out everywhere.
void delete_of_user(Connection& connection, std::string_view user_id);
// Signs the user out everywhere except in `kept_family`.
void delete_other_families(Connection& connection, std::string_view user_id,
                           std::string_view kept_family);

}  // namespace refresh_tokens
}  // namespace corvane::service::store
