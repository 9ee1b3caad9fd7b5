// The peer configuration: every signed-in user gets the configured STUN and TURN servers, the
// TURN servers with a credential of their own that lapses after the configured lifetime.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "security/digest.hpp"
#include "web/byte_encodings.hpp"
#include "test_service.hpp"

namespace corvane::service {
namespace {

using boost::beast::http::field;
using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;
using test_support::json_of;
using test_support::TestService;

constexpr std::string_view path = "/api/v1/sessions/ice-servers";
constexpr std::string_view secret = "shared relay secret";

// Fetches the configuration as `user` and checks what every answer carries.
json fetch(TestService& service, const test_support::SignedIn& user) {
  const auto response = service.call(verb::get, path, std::nullopt, user.access_token);
  EXPECT_EQ(response.result(), status::ok) << response.body();
  EXPECT_EQ(response[field::content_type], "application/json");
  EXPECT_EQ(response[field::cache_control], "no-store");
  EXPECT_EQ(response.body().find(secret), std::string::npos);
  return json_of(response);
}

TEST(PeerConfigurationApi, WithoutRelaysListsNoServers) {
  TestService service;
  EXPECT_EQ(fetch(service, service.guest()), json::parse(R"({"iceServers": []})"));
}

TEST(PeerConfigurationApi, GivesGuestsAndAccountsTurnCredentialsOfTheirOwn) {
  TestService service([](Settings& settings) {
    settings.api.relay = {.stun_urls = {"stun:127.0.0.1:3478"},
                      .turn_urls = {"turn:127.0.0.1:3478?transport=udp", "turn:127.0.0.1:3478"},
                      .turn_secret = std::string(secret),
                      .turn_credential_lifetime = std::chrono::minutes{90},
                      .ice_transport_policy = domain::IceTransportPolicy::relay};
  });
  // The service's clock stands at 2026-12-14T09:00:00Z, Unix time 1797238800.
  const auto expect_credential = [&](const test_support::SignedIn& user, long expiry) {
    SCOPED_TRACE(user.user_id);
    const auto configuration = fetch(service, user);
    const auto username = std::to_string(expiry) + ":" + user.user_id;
    const auto mac = security::hmac_sha1(secret, username);
    auto expected = json::parse(R"({"iceServers": [
        {"urls": ["stun:127.0.0.1:3478"]},
        {"urls": ["turn:127.0.0.1:3478?transport=udp", "turn:127.0.0.1:3478"]}],
      "iceTransportPolicy": "relay"})");
    expected["iceServers"][1]["username"] = username;
    expected["iceServers"][1]["credential"] = web::base64_encode(
        std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size()));
    EXPECT_EQ(configuration, expected);
  };
  const auto guest = service.guest();
  const auto account = service.account("asha@example.org");
  expect_credential(guest, 1797238800 + 90 * 60);
  expect_credential(account, 1797238800 + 90 * 60);
  // Each answer is fresh: a later fetch lapses later.
  service.clock().advance(std::chrono::minutes{10});
  expect_credential(guest, 1797238800 + 100 * 60);
}

}  // namespace
}  // namespace corvane::service
