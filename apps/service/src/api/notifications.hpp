#pragma once

#include "api/api_context.hpp"
#include "http/router.hpp"

namespace corvane::service::api {

// A user's notifications: /api/v1/notifications.
void add_notifications_routes(http::Router& router, const ApiContext& context);

}  // namespace corvane::service::api
