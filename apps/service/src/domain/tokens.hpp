#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "domain/clock.hpp"
#include "domain/event_sink.hpp"
#include "security/jwt.hpp"
#include "store/connection.hpp"
#include "store/users.hpp"

namespace corvane::service::domain {

// A fresh opaque identifier for a stored record: 128 random bits as base64url.
std::string new_identifier();

// How a token is kept in the store: its SHA-256 as base64url, so a copy of the database opens
// no account.
std::string token_digest(std::string_view token);

// The sign-in record handed to a client.
struct TokenPair {
  std::string access_token;
  std::string refresh_token;
  TimePoint access_token_expires_at;
};

// Why a refresh token was refused.
enum class RefreshRefusal { unknown, reused, expired };

// Issues, rotates and ends the tokens of signed-in users: short-lived signed access tokens and
// single-use refresh tokens grouped in families, one family per sign-in. Every sign-in that ends
// is told to `connections`, at once and so inside the caller's transaction: should that fail
// afterwards, the clients of the closed connections merely reconnect.
class TokenIssuer {
 public:
  TokenIssuer(std::string signing_key, const Clock& clock, std::chrono::seconds access_lifetime,
              std::chrono::days refresh_lifetime, EventSink& connections);

  // Starts a new sign-in of `user`.
  TokenPair sign_in(store::Connection& connection, const store::UserRow& user) const;

  // Exchanges a refresh token for a new pair in the same family. Presenting a token that was
  // already exchanged revokes its whole family, since one of its holders is not the user.
  std::expected<TokenPair, RefreshRefusal> refresh(store::Connection& connection,
                                                   std::string_view refresh_token) const;

  // Ends the sign-in that `refresh_token` belongs to; an unknown token changes nothing.
  void sign_out(store::Connection& connection, std::string_view refresh_token) const;

  // Ends every sign-in of the user.
  void end_sign_ins(store::Connection& connection, std::string_view user_id) const;

  // Ends every sign-in of the user but the one of `kept_family`.
  void end_other_sign_ins(store::Connection& connection, std::string_view user_id,
                          std::string_view kept_family) const;

  // The claims of a valid, unexpired access token.
  std::expected<security::AccessClaims, security::TokenError> verify(
      std::string_view access_token) const;

  // Whether the sign-in `family` has not ended: its access tokens stay valid until they lapse,
  // but a connection that should last must not begin with one of an ended sign-in.
  bool sign_in_lives(store::Connection& connection, std::string_view family) const;

 private:
  // Adds a token to `family`, which began while the user was a guest when `from_guest`.
  TokenPair issue(store::Connection& connection, const store::UserRow& user,
                  const std::string& family, bool from_guest) const;
  void end_sign_in(store::Connection& connection, std::string_view family) const;

  std::string signing_key_;
  const Clock& clock_;
  std::chrono::seconds access_lifetime_;
  std::chrono::days refresh_lifetime_;
  EventSink& connections_;
};

}  // namespace corvane::service::domain
