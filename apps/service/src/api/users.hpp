#pragma once

#include "api/api_context.hpp"
#include "http/router.hpp"

namespace corvane::service::api {

// The signed-in user's account: /api/v1/users/me.
void add_users_routes(http::Router& router, const ApiContext& context);

}  // namespace corvane::service::api
