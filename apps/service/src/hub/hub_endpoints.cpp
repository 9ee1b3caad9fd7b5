#include "hub/hub_endpoints.hpp"

#include <charconv>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "auth/access.hpp"
#include "domain/account_rules.hpp"
#include "http/json_response.hpp"
#include "http/problem.hpp"
#include "hub/hub_connection.hpp"

namespace corvane::service::hub {
namespace {

using boost::beast::http::field;
using boost::beast::http::status;
using boost::beast::http::verb;

// Negotiation version 1 hands out a secret connection token beside the public connection ID;
// version 0, where the public ID served as the token, is not offered.
constexpr int negotiate_version = 1;

// Why the negotiation version the client asks for is refused, in the texts clients of the
// protocol know; nothing when it is served. A newer client is answered with version 1, which
// it then speaks.
std::optional<std::string> version_refusal(const http::Request& request) {
  const auto text =
      http::query_parameter(request.target(), "negotiateVersion", http::NameCase::ignored);
  // The refusal repeats the text in JSON, which holds only UTF-8; no client of the protocol
  // sends anything else.
  if (text && !domain::character_count(*text)) {
    throw http::Refusal(status::bad_request,
                        "The query parameter 'negotiateVersion' is not UTF-8 text.");
  }
  // A client that names no version speaks version 0.
  int version = 0;
  if (text) {
    const auto* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, version);
    if (text->empty() || error != std::errc{} || stop != end) {
      return "The client requested an invalid protocol version '" + *text + "'";
    }
  }
  if (version < negotiate_version) {
    return "The client requested version '" + std::to_string(version) +
           "', but the server does not support this version.";
  }
  return std::nullopt;
}

// The claims of a token whose sign-in goes on, or a refusal with 401. A connection closed when
// its sign-in ended would otherwise come straight back with the access token it still holds.
security::AccessClaims signed_in(const HubAdmission& admission,
                                 std::expected<security::AccessClaims, auth::Unauthorized> claims) {
  if (!claims) {
    throw http::Refusal(status::unauthorized, std::move(claims.error().title));
  }
  const bool lives = admission.store.read([&](store::Connection& connection) {
    return admission.tokens.sign_in_lives(connection, claims->family);
  });
  if (!lives) {
    throw http::Refusal(status::unauthorized, "Your sign-in has ended. Sign in again.");
  }
  return std::move(*claims);
}

http::Response negotiate(const HubAdmission& admission, ConnectionRegistry& registry,
                         const http::Request& request) {
  const auto claims =
      signed_in(admission, auth::claims_of_header(admission.tokens, request[field::authorization]));
  // Clients of the protocol read a refused version from a successful answer.
  if (auto refusal = version_refusal(request)) {
    return http::make_json_response(status::ok, nlohmann::json{{"error", std::move(*refusal)}});
  }
  const auto connection = registry.negotiate(claims.user_id);
  // Stateful reconnection is declined by leaving out useStatefulReconnect.
  const nlohmann::json transport{{"transport", "WebSockets"},
                                 {"transferFormats", nlohmann::json::array({"Text", "Binary"})}};
  auto response = http::make_json_response(
      status::ok, nlohmann::json{{"negotiateVersion", negotiate_version},
                                 {"connectionId", connection.connection_id},
                                 {"connectionToken", connection.connection_token},
                                 {"availableTransports", nlohmann::json::array({transport})}});
  // The token opens the connection, so no cache may keep it.
  response.set(field::cache_control, "no-store");
  return response;
}

// The claims of the upgrade request's token. Browsers cannot set headers on a WebSocket and
// send the token as the query parameter access_token; other clients send the usual header.
security::AccessClaims authenticate_upgrade(const HubAdmission& admission,
                                            const http::Request& request) {
  const auto query_token =
      http::query_parameter(request.target(), "access_token", http::NameCase::ignored);
  if (!query_token || request.find(field::authorization) != request.end()) {
    return signed_in(admission,
                     auth::claims_of_header(admission.tokens, request[field::authorization]));
  }
  return signed_in(admission, auth::claims_of_token(admission.tokens, *query_token));
}

http::Refusal refusal_of(ClaimRefusal refusal) {
  switch (refusal) {
    case ClaimRefusal::unknown:
      return {status::not_found, "This hub connection does not exist. Negotiate a new one."};
    case ClaimRefusal::taken:
      return {status::conflict, "This hub connection is open already."};
    case ClaimRefusal::other_user:
      break;
  }
  return {status::unauthorized, "This hub connection was negotiated by another user."};
}

}  // namespace

void add_hub_routes(http::Router& router, HubAdmission admission, ConnectionRegistry& registry) {
  router.add_route(verb::post, std::string(session_hub_path) + "/negotiate",
                   [admission, &registry](const http::Request& request, const http::PathParameters&)
                       -> http::Response { return negotiate(admission, registry, request); });
  router.add_route(verb::get, session_hub_path,
                   [](const http::Request&, const http::PathParameters&) -> http::Response {
                     throw http::Refusal(status::bad_request,
                                         "The hub is reached through a WebSocket.");
                   });
}

http::UpgradeHandler make_hub_upgrade_handler(HubAdmission admission, ConnectionRegistry& registry,
                                              HubMethods& methods, HubTimeouts timeouts) {
  return [admission, &registry, &methods,
          timeouts](const http::Request& request) -> http::UpgradeAnswer {
    const auto claims = authenticate_upgrade(admission, request);
    const auto token = http::query_parameter(request.target(), "id", http::NameCase::ignored);
    if (!token) {
      throw http::Refusal(status::bad_request, "The hub connection's token is missing.");
    }
    auto claim = registry.claim(*token, claims);
    if (!claim) {
      throw refusal_of(claim.error());
    }
    return http::ConnectionTaker([claim = std::move(*claim), &methods, timeouts](
                                     beast::tcp_stream stream, http::Request upgrade_request,
                                     http::ConnectionPlace place) mutable {
      std::make_shared<HubConnection>(std::move(stream), std::move(claim), methods, timeouts,
                                      std::move(place))
          ->run(upgrade_request);
    });
  };
}

}  // namespace corvane::service::hub
