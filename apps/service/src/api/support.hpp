#pragma once

#include "api/api_context.hpp"
#include "http/router.hpp"

namespace corvane::service::api {

// Support conversations and abuse reports: /api/v1/support.
void add_support_routes(http::Router& router, const ApiContext& context);

}  // namespace corvane::service::api
