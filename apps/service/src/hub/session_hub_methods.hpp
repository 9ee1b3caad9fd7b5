#pragma once

#include "domain/signal_relay.hpp"
#include "hub/hub_methods.hpp"

namespace corvane::service::hub {

// The session hub's one method, `Signal` (session ID, type, payload), handed to the relay.
class SessionHubMethods final : public HubMethods {
 public:
  explicit SessionHubMethods(domain::SignalRelay& relay);

  std::expected<nlohmann::json, std::string> invoke(const std::string& user_id,
                                                    std::string_view target,
                                                    const nlohmann::json& arguments) override;

 private:
  domain::SignalRelay& relay_;
};

}  // namespace corvane::service::hub
