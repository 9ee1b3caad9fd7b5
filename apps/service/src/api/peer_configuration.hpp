#pragma once

#include "api/api_context.hpp"
#include "http/router.hpp"

namespace corvane::service::api {

// The STUN and TURN servers a session's peers use: /api/v1/sessions/ice-servers.
void add_peer_configuration_routes(http::Router& router, const ApiContext& context);

}  // namespace corvane::service::api
