#include "domain/peer_configuration.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "security/digest.hpp"
#include "web/byte_encodings.hpp"

namespace corvane::service::domain {
namespace {

// The user name carries its own expiry, "<Unix seconds>:<user id>", and the credential is the
// base64 HMAC-SHA1 of that name under the shared secret, so a TURN server can check both without
// asking the service.
nlohmann::json turn_server(const RelaySettings& relay, std::string_view user_id, TimePoint now) {
  const auto expiry = unix_seconds(now + relay.turn_credential_lifetime);
  auto username = std::to_string(expiry) + ":" + std::string(user_id);
  const auto mac = security::hmac_sha1(relay.turn_secret, username);
  return {{"urls", relay.turn_urls},
          {"username", std::move(username)},
          {"credential", web::base64_encode(std::string_view(
                             reinterpret_cast<const char*>(mac.data()), mac.size()))}};
}

}  // namespace

nlohmann::json peer_configuration(const RelaySettings& relay, std::string_view user_id,
                                  TimePoint now) {
  auto servers = nlohmann::json::array();
  if (!relay.stun_urls.empty()) {
    servers.push_back({{"urls", relay.stun_urls}});
  }
  if (!relay.turn_urls.empty()) {
    servers.push_back(turn_server(relay, user_id, now));
  }
  nlohmann::json configuration{{"iceServers", std::move(servers)}};
  // Browsers take a missing policy as "all".
  if (relay.ice_transport_policy == IceTransportPolicy::relay) {
    configuration["iceTransportPolicy"] = "relay";
  }
  return configuration;
}

}  // namespace corvane::service::domain
