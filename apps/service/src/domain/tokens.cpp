/*
 * Issues refresh tokens as random strings stored only by digest, and access tokens as signed
 * claims. Sign-in and refresh both finish in issue, which inserts the new row, while sign-out and
 * a reused or expired refresh token go through end_sign_in, which deletes the family and then
 * tells the event sink. Store calls use the caller's connection, so their effect depends on the
 * caller's transaction.
 */
#include "domain/tokens.hpp"

#include <utility>

#include "security/digest.hpp"
#include "security/random.hpp"
#include "store/refresh_tokens.hpp"
#include "web/byte_encodings.hpp"

namespace corvane::service::domain {
std::string new_identifier() { return web::base64url_encode(security::random_bytes(16)); }

std::string token_digest(std::string_view token) {
  const auto digest = security::sha256(token);
  return web::base64url_encode(
      std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

TokenIssuer::TokenIssuer(std::string signing_key, const Clock& clock,
                         std::chrono::seconds access_lifetime, std::chrono::days refresh_lifetime,
                         EventSink& connections)
    : signing_key_(std::move(signing_key)),
      clock_(clock),
      access_lifetime_(access_lifetime),
      refresh_lifetime_(refresh_lifetime),
      connections_(connections) {}

TokenPair TokenIssuer::sign_in(store::Connection& connection, const store::UserRow& user) const {
  return issue(connection, user, new_identifier(), user.is_guest);
}

std::expected<TokenPair, RefreshRefusal> TokenIssuer::refresh(
    store::Connection& connection, std::string_view refresh_token) const {
  const auto digest = token_digest(refresh_token);
  const auto token = store::refresh_tokens::find(connection, digest);
  if (!token) {
    return std::unexpected(RefreshRefusal::unknown);
  }
  // Tested before expiry, so a rotated token that has also expired still counts as reused.
  if (token->rotated) {
    // This deletion belongs to the caller's transaction although the result is a refusal: rolling
    // back on the refusal would bring the family back.
    end_sign_in(connection, token->family);
    return std::unexpected(RefreshRefusal::reused);
  }
  const auto user = store::users::find_by_id(connection, token->user_id);
  // The expiry moment itself is too late: a token that expires at 1000 ms is accepted at 999 and
  // refused at 1000. A user who is no longer found gets the same refusal.
  if (!user || unix_milliseconds(clock_.now()) >= token->expires_at) {
    end_sign_in(connection, token->family);
    return std::unexpected(RefreshRefusal::expired);
  }
  // The old row is marked rather than deleted, so a second use is recognised as reuse and not
  // taken for an unknown token.
  store::refresh_tokens::mark_rotated(connection, digest);
  // The guest mark comes from the old token, not the user row, so it survives a change of the
  // user's guest status.
  return issue(connection, *user, token->family, token->from_guest);
}

void TokenIssuer::sign_out(store::Connection& connection, std::string_view refresh_token) const {
  // Neither rotation nor expiry is checked, so an older token of the family still ends the sign-in
  // while its row exists.
  if (const auto token = store::refresh_tokens::find(connection, token_digest(refresh_token))) {
    end_sign_in(connection, token->family);
  }
}

void TokenIssuer::end_sign_ins(store::Connection& connection, std::string_view user_id) const {
  store::refresh_tokens::delete_of_user(connection, user_id);
  connections_.end_sign_ins_of_user(user_id);
}

void TokenIssuer::end_other_sign_ins(store::Connection& connection, std::string_view user_id,
                                     std::string_view kept_family) const {
  store::refresh_tokens::delete_other_families(connection, user_id, kept_family);
  connections_.end_other_sign_ins(user_id, kept_family);
}

std::expected<security::AccessClaims, security::TokenError> TokenIssuer::verify(
    std::string_view access_token) const {
  // Access claims count in seconds, the stored refresh tokens in milliseconds.
  return security::verify_access_token(access_token, signing_key_, unix_seconds(clock_.now()));
}

TokenPair TokenIssuer::issue(store::Connection& connection, const store::UserRow& user,
                             const std::string& family, bool from_guest) const {
  // One clock reading serves every time below: at 1000 s with an access lifetime of 900 s, the
  // claims and the returned pair both say 1900.
  const auto now = clock_.now();
  const auto access_expires_at = now + access_lifetime_;
  const security::AccessClaims claims{.user_id = user.id,
                                      .guest = user.is_guest,
                                      .family = family,
                                      .issued_at = unix_seconds(now),
                                      .expires_at = unix_seconds(access_expires_at)};
  auto refresh_token = security::random_token();
  store::refresh_tokens::delete_expired(connection, unix_milliseconds(now));
  // The digest is taken here, before the plain token is moved into the returned pair.
  store::refresh_tokens::insert(
      connection, store::RefreshTokenRow{.token_hash = token_digest(refresh_token),
                                         .family = family,
                                         .user_id = user.id,
                                         .expires_at = unix_milliseconds(now + refresh_lifetime_),
                                         .from_guest = from_guest});
  return TokenPair{.access_token = security::sign_access_token(claims, signing_key_),
                   .refresh_token = std::move(refresh_token),
                   .access_token_expires_at = access_expires_at};
}

bool TokenIssuer::sign_in_lives(store::Connection& connection, std::string_view family) const {
  return store::refresh_tokens::family_live(connection, family, unix_milliseconds(clock_.now()));
}

void TokenIssuer::end_sign_in(store::Connection& connection, std::string_view family) const {
  store::refresh_tokens::delete_family(connection, family);
  connections_.end_sign_in(family);
}

}  // namespace corvane::service::domain
