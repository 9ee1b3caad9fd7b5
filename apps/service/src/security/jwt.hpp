#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace corvane::service::security {

// What an access token asserts about its bearer.
struct AccessClaims {
  std::string user_id;          // "sub"
  bool guest = false;           // "guest": the JSON string "true" or "false", never a boolean
  std::string family;           // "fam": the refresh-token family the token was issued with
  std::int64_t issued_at = 0;   // "iat", unix seconds
  std::int64_t expires_at = 0;  // "exp", unix seconds; the token is refused from this second on

  // Claims are equal when every field is.
  friend bool operator==(const AccessClaims&, const AccessClaims&) = default;
};

// Whether the token with these claims has expired at `now_unix_seconds`.
bool has_expired(const AccessClaims& claims, std::int64_t now_unix_seconds);

// Why an access token was refused.
enum class TokenError { malformed, bad_signature, expired };

// A JSON Web Token in compact form, signed with HMAC-SHA256 under `key`; strings must be UTF-8.
std::string sign_access_token(const AccessClaims& claims, std::string_view key);

// The claims of a token signed under `key` that has not expired at `now_unix_seconds`.
std::expected<AccessClaims, TokenError> verify_access_token(std::string_view token,
                                                            std::string_view key,
                                                            std::int64_t now_unix_seconds);

}  // namespace corvane::service::security
