/*
 * Gives a signed-in user the connection settings for a session's peers. It authenticates, loads
 * the user's row, and derives the answer from the relay settings, the user's ID and the current
 * time.
 */
#include "api/peer_configuration.hpp"

#include <nlohmann/json.hpp>

#include "api/api_routes.hpp"
#include "api/signed_in.hpp"
#include "domain/peer_configuration.hpp"
#include "http/json_response.hpp"

namespace corvane::service::api {
namespace {

using boost::beast::http::field;
using boost::beast::http::status;
using boost::beast::http::verb;

http::Response ice_servers(const ApiContext& context, const http::Request& request,
                           const http::PathParameters&) {
  const auto claims = authenticate(context, request);
  // Claims alone would supply the ID, but loading the row refuses an account deleted since its
  // token was issued, before a credential is made for it.
  const auto user = context.store.read(
      [&](store::Connection& connection) { return signed_in_user(claims, connection); });
  auto response = http::make_json_response(
      status::ok, domain::peer_configuration(context.settings.relay, user.id, context.clock.now()));
  // The answer holds a credential of this user alone, and one that lapses.
  response.set(field::cache_control, "no-store");
  return response;
}

}  // namespace

void add_peer_configuration_routes(http::Router& router, const ApiContext& context) {
  add_endpoint(router, context, verb::get, "/api/v1/sessions/ice-servers", ice_servers);
}

}  // namespace corvane::service::api
