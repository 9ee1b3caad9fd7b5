#pragma once

#include "api/api_context.hpp"
#include "http/router.hpp"

namespace corvane::service::api {

// Requests for connections and the sessions they become: /api/v1/sessions.
void add_sessions_routes(http::Router& router, const ApiContext& context);

}  // namespace corvane::service::api
