#pragma once

#include "api/api_context.hpp"
#include "http/router.hpp"

namespace corvane::service::api {

// A user's plan and the day's use of it: /api/v1/usage.
void add_usage_routes(http::Router& router, const ApiContext& context);

}  // namespace corvane::service::api
