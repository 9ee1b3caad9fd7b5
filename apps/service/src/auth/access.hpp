#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "domain/tokens.hpp"
#include "security/jwt.hpp"
#include "store/connection.hpp"
#include "store/users.hpp"

namespace corvane::service::auth {

// Why a caller counts as not signed in, in the words the caller is told.
struct Unauthorized {
  std::string title;
};

// The claims of an Authorization header's "Bearer TOKEN"; a missing, malformed, forged or
// expired token is refused.
std::expected<security::AccessClaims, Unauthorized> claims_of_header(
    const domain::TokenIssuer& tokens, std::string_view authorization);

// The claims of a bare access token, as clients that cannot set headers send it.
std::expected<security::AccessClaims, Unauthorized> claims_of_token(
    const domain::TokenIssuer& tokens, std::string_view token);

// The user the claims name, read in the caller's transaction; refused when the user no longer
// exists.
std::expected<store::UserRow, Unauthorized> signed_in_user(const security::AccessClaims& claims,
                                                           store::Connection& connection);

}  // namespace corvane::service::auth
