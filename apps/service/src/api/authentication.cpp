/*
 * Turns a request's Authorization header into verified claims and, as a separate step, those
 * claims into the stored user row. The first step takes no store connection, so a handler that
 * must know the account still exists calls the second inside its own read or write. Both fail by
 * throwing a 401 refusal.
 */
#include "api/authentication.hpp"

#include <boost/algorithm/string/predicate.hpp>

#include "http/problem.hpp"

namespace corvane::service::api {
namespace {

using boost::beast::http::status;

constexpr std::string_view bearer_prefix = "Bearer ";

}  // namespace

security::AccessClaims authenticate(const ApiContext& context, const http::Request& request) {
  const auto header = request[boost::beast::http::field::authorization];
  // A header of exactly seven characters is only the prefix and holds no token, so the test is
  // `<=`. The size test must come first, because both substr calls rely on it.
  if (header.size() <= bearer_prefix.size() ||
      !boost::algorithm::iequals(header.substr(0, bearer_prefix.size()), bearer_prefix)) {
    throw http::Refusal(status::unauthorized, "Sign in to continue.");
  }
  auto claims = context.tokens.verify(header.substr(bearer_prefix.size()));
  if (!claims) {
    throw http::Refusal(status::unauthorized, "Your sign-in has expired. Sign in again.");
  }
  return std::move(*claims);
}

store::UserRow signed_in_user(const security::AccessClaims& claims, store::Connection& connection) {
  auto user = store::users::find_by_id(connection, claims.user_id);
  if (!user) {
    throw http::Refusal(status::unauthorized, "This account no longer exists. Sign in again.");
  }
  return std::move(*user);
}

}  // namespace corvane::service::api
