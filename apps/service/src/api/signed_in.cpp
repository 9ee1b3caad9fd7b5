/*
 * Turns the refusals of the auth functions into HTTP answers, so that handlers can use claims and
 * user rows directly without testing for an error.
 */
#include "api/signed_in.hpp"

#include "auth/access.hpp"
#include "http/problem.hpp"

namespace corvane::service::api {
namespace {

// Unwraps the value, or throws a 401 Refusal with the error's title as its text.
template <typename Value>
Value or_refused(std::expected<Value, auth::Unauthorized> value) {
  if (!value) {
    throw http::Refusal(boost::beast::http::status::unauthorized, std::move(value.error().title));
  }
  return std::move(*value);
}

}  // namespace

security::AccessClaims authenticate(const ApiContext& context, const http::Request& request) {
  return or_refused(
      auth::claims_of_header(context.tokens, request[boost::beast::http::field::authorization]));
}

store::UserRow signed_in_user(const security::AccessClaims& claims, store::Connection& connection) {
  return or_refused(auth::signed_in_user(claims, connection));
}

}  // namespace corvane::service::api
