// The WebRTC configuration handed to peers: STUN servers as configured, TURN servers with a
// time-limited credential of the shared-secret scheme that TURN servers check on their own.
#include "domain/peer_configuration.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace corvane::service::domain {
namespace {

// Three quarters of a second past the minute: the expiry counts whole seconds.
const TimePoint now = std::chrono::sys_days{std::chrono::year{2026} / 12 / 14} +
                      std::chrono::hours{9} + std::chrono::milliseconds{750};

struct Configuration {
  std::string name;
  RelaySettings relay;
  // The record as JSON text.
  std::string expected;
};

void PrintTo(const Configuration& configuration, std::ostream* out) { *out << configuration.name; }

// The credentials were computed apart from this code, e.g. for the first TURN case:
//   printf '%s' '1797325200:user-7Qx2' | openssl dgst -sha1 -hmac 'shared relay secret' -binary
//     | base64
// 1797325200 is 2026-12-15T09:00:00Z, a day after `now`; 1797239400 is ten minutes after it.
const std::vector<Configuration> configurations = {
    {"NoServers", {}, R"({"iceServers": []})"},
    {"StunOnly",
     {.stun_urls = {"stun:stun.corvane.example:3478", "stuns:stun.corvane.example"},
      .ice_transport_policy = IceTransportPolicy::all},
     R"({"iceServers": [
          {"urls": ["stun:stun.corvane.example:3478", "stuns:stun.corvane.example"]}]})"},
    {"TurnWithSecret",
     {.turn_urls = {"turn:relay.corvane.example:3478?transport=udp",
                    "turns:relay.corvane.example:5349?transport=tcp"},
      .turn_secret = "shared relay secret"},
     R"({"iceServers": [
          {"urls": ["turn:relay.corvane.example:3478?transport=udp",
                    "turns:relay.corvane.example:5349?transport=tcp"],
           "username": "1797325200:user-7Qx2",
           "credential": "aQO4m70SRUVvJX4yjBfHMeK/5jM="}]})"},
    {"StunAndTurnRelayOnly",
     {.stun_urls = {"stun:127.0.0.1:3478"},
      .turn_urls = {"turn:127.0.0.1:3478"},
      .turn_secret = "shared relay secret",
      .turn_credential_lifetime = std::chrono::minutes{10},
      .ice_transport_policy = IceTransportPolicy::relay},
     R"({"iceServers": [
          {"urls": ["stun:127.0.0.1:3478"]},
          {"urls": ["turn:127.0.0.1:3478"],
           "username": "1797239400:user-7Qx2",
           "credential": "S79MG09geEir6QsJKZ4MTja94x4="}],
         "iceTransportPolicy": "relay"})"},
};

class PeerConfigurationTest : public ::testing::TestWithParam<Configuration> {};

TEST_P(PeerConfigurationTest, IsTheRecordBrowsersTake) {
  const auto& configuration = GetParam();
  EXPECT_EQ(peer_configuration(configuration.relay, "user-7Qx2", now),
            nlohmann::json::parse(configuration.expected));
}

INSTANTIATE_TEST_SUITE_P(Relays, PeerConfigurationTest, ::testing::ValuesIn(configurations),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::service::domain
