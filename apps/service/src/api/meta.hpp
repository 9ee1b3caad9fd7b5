#pragma once

#include "api/api_context.hpp"
#include "http/router.hpp"

namespace corvane::service::api {

// What the service says about itself: its health and the newest application versions.
void add_meta_routes(http::Router& router, const ApiContext& context);

}  // namespace corvane::service::api
