#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "domain/limits.hpp"
#include "domain/peer_configuration.hpp"
#include "domain/session_requests.hpp"

namespace corvane::service::api {

// The rules the REST endpoints follow, as the service was started with them.
struct ApiSettings {
  // How long a request waits for the owner's answer, and the plans' allowances.
  domain::SessionPolicy sessions{};
  unsigned guest_device_limit = 1;
  unsigned account_device_limit = 20;
  std::chrono::hours account_link_lifetime{24};
  // The newest published version of the application, by platform.
  std::map<std::string, std::string, std::less<>> latest_versions;
  // The limits against guessing and flooding.
  domain::LimitSettings limits{};
  // The STUN and TURN servers handed to peers; none unless configured.
  domain::RelaySettings relay;
  // Opens the development endpoints (the outbox of account e-mails, adding notifications,
  // advertisements and support replies).
  bool development = false;
};

}  // namespace corvane::service::api
