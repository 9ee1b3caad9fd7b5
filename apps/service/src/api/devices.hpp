#pragma once

#include "api/api_context.hpp"
#include "http/router.hpp"

namespace corvane::service::api {

// A user's registered computers: /api/v1/devices.
void add_devices_routes(http::Router& router, const ApiContext& context);

}  // namespace corvane::service::api
