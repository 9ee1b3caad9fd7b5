/*
 * Works out who is calling, independently of HTTP: a header is cut down to its token, the token is
 * verified into claims, and the claims lead to a user row. Failures are returned as values, not
 * thrown.
 */
#include "auth/access.hpp"

#include <boost/algorithm/string/predicate.hpp>

namespace corvane::service::auth {
namespace {

// Includes the space, so what follows the prefix is the bare token.
constexpr std::string_view bearer_prefix = "Bearer ";

}  // namespace

std::expected<security::AccessClaims, Unauthorized> claims_of_header(
    const domain::TokenIssuer& tokens, std::string_view authorization) {
  // A header with the prefix but no token is refused here too. Case is ignored: "bearer abc"
  // yields the token "abc".
  if (authorization.size() <= bearer_prefix.size() ||
      !boost::algorithm::iequals(authorization.substr(0, bearer_prefix.size()), bearer_prefix)) {
    return std::unexpected(Unauthorized{"Sign in to continue."});
  }
  return claims_of_token(tokens, authorization.substr(bearer_prefix.size()));
}

std::expected<security::AccessClaims, Unauthorized> claims_of_token(
    const domain::TokenIssuer& tokens, std::string_view token) {
  auto claims = tokens.verify(token);
  if (!claims) {
    return std::unexpected(Unauthorized{"Your sign-in has expired. Sign in again."});
  }
  return std::move(*claims);
}

std::expected<store::UserRow, Unauthorized> signed_in_user(const security::AccessClaims& claims,
                                                           store::Connection& connection) {
  auto user = store::users::find_by_id(connection, claims.user_id);
  if (!user) {
    return std::unexpected(Unauthorized{"This account no longer exists. Sign in again."});
  }
  return std::move(*user);
}

}  // namespace corvane::service::auth
