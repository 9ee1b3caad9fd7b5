#pragma once

#include "api/api_context.hpp"
#include "http/router.hpp"

namespace corvane::service::api {

// The people a user has blocked: /api/v1/blocks.
void add_blocks_routes(http::Router& router, const ApiContext& context);

}  // namespace corvane::service::api
