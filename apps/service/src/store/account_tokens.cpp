/*
 * Stores one-time account links as rows looked up by token_hash. Issuing first clears what the new
 * link replaces, and redeeming deletes the row in the same statement that reads it, so a second
 * attempt finds nothing. Times are compared as plain integers, so every caller must use the same
 * unit and clock.
 */
#include "store/account_tokens.hpp"

namespace corvane::service::store::account_tokens {
namespace {

std::string_view name_of(AccountTokenPurpose purpose) {
  return purpose == AccountTokenPurpose::verify_email ? "verify" : "reset";
}

}  // namespace

void issue(Connection& connection, std::string_view token_hash, std::string_view user_id,
           AccountTokenPurpose purpose, std::int64_t now, std::int64_t expires_at) {
  // The delete has to run before the insert, because its user and purpose condition would match
  // the new row too.
  connection
      .prepare(
          "DELETE FROM account_tokens WHERE (user_id = ?1 AND purpose = ?2) OR expires_at <= ?3")
      .bind(user_id, name_of(purpose), now)
      .run();
  connection
      .prepare(
          "INSERT INTO account_tokens (token_hash, user_id, purpose, expires_at) "
          "VALUES (?1, ?2, ?3, ?4)")
      .bind(token_hash, user_id, name_of(purpose), expires_at)
      .run();
}

std::optional<std::string> redeem(Connection& connection, std::string_view token_hash,
                                  AccountTokenPurpose purpose, std::int64_t now) {
  auto& found = connection
                    .prepare(
                        "DELETE FROM account_tokens WHERE token_hash = ?1 "
                        "RETURNING user_id, purpose, expires_at")
                    .bind(token_hash);
  if (!found.step()) {
    return std::nullopt;
  }
  // Copied out before run() steps past the row, when its columns can no longer be read.
  auto user_id = found.text(0);
  // The expiry itself is already too late: with expires_at 1000, a call at 999 succeeds and one at
  // 1000 gets nothing.
  const bool usable = found.text(1) == name_of(purpose) && now < found.integer(2);
  found.run();
  return usable ? std::optional(std::move(user_id)) : std::nullopt;
}

}  // namespace corvane::service::store::account_tokens
