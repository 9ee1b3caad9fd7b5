#pragma once

#include "api/api_context.hpp"
#include "http/router.hpp"

namespace corvane::service::api {

// The development endpoints under /api/v1/dev/, opened only in development mode.
void add_development_routes(http::Router& router, const ApiContext& context);

}  // namespace corvane::service::api
