#pragma once

#include <string_view>

#include "domain/tokens.hpp"
#include "http/request_handler.hpp"
#include "http/router.hpp"
#include "hub/connection_registry.hpp"
#include "hub/hub_methods.hpp"
#include "hub/hub_timeouts.hpp"
#include "store/store.hpp"

namespace corvane::service::hub {

// The address of the session hub.
inline constexpr std::string_view session_hub_path = "/hubs/session";

// What admits a connection to the hub: the tokens, and the store, which knows whether the
// sign-in of a token has ended. Both outlive every connection.
struct HubAdmission {
  const domain::TokenIssuer& tokens;
  store::Store& store;
};

// The hub's HTTP routes: POST /hubs/session/negotiate for a signed-in user, and a plain request
// for the hub's own address, which is refused since only WebSockets are served there.
void add_hub_routes(http::Router& router, HubAdmission admission, ConnectionRegistry& registry);

// Takes the WebSocket upgrade requests to the hub's address. `registry` and `methods` outlive
// every connection.
http::UpgradeHandler make_hub_upgrade_handler(HubAdmission admission, ConnectionRegistry& registry,
                                              HubMethods& methods, HubTimeouts timeouts);

}  // namespace corvane::service::hub
