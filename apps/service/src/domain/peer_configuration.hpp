#pragma once

#include <chrono>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "domain/clock.hpp"

namespace corvane::service::domain {

// Whether peers may also connect directly, or only through a TURN relay.
enum class IceTransportPolicy { all, relay };

// The STUN and TURN servers peers are told to use.
struct RelaySettings {
  std::vector<std::string> stun_urls{};
  std::vector<std::string> turn_urls{};
  // The secret shared with the TURN servers, which check the credentials derived from it; the
  // service hands out only those credentials.
  std::string turn_secret{};
  std::chrono::minutes turn_credential_lifetime{1440};
  IceTransportPolicy ice_transport_policy = IceTransportPolicy::all;
};

// The WebRTC configuration (an RTCConfiguration) handed to `user_id` at `now`: the STUN servers,
// the TURN servers with a credential of the TURN shared-secret scheme that lapses one lifetime
// after `now`, and the relay-only policy when it is set.
nlohmann::json peer_configuration(const RelaySettings& relay, std::string_view user_id,
                                  TimePoint now);

}  // namespace corvane::service::domain
