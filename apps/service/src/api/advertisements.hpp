#pragma once

#include "api/api_context.hpp"
#include "http/router.hpp"

namespace corvane::service::api {

// The advertisements a guest sees: the banner and the break before a connection.
void add_advertisements_routes(http::Router& router, const ApiContext& context);

}  // namespace corvane::service::api
