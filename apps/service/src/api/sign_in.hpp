#pragma once

#include "api/api_context.hpp"
#include "http/router.hpp"

namespace corvane::service::api {

// Signing in and out, guests, registration, e-mailed links and refreshed tokens: /api/v1/auth.
void add_sign_in_routes(http::Router& router, const ApiContext& context);

}  // namespace corvane::service::api
