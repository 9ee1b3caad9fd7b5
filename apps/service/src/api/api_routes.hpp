#pragma once

#include "api/api_context.hpp"
#include "http/request_handler.hpp"
#include "http/router.hpp"

namespace corvane::service::api {

// An endpoint: answers one request with the shared context and the path's parameters.
using Endpoint = http::Response (*)(const ApiContext& context, const http::Request& request,
                                    const http::PathParameters& path);

// Routes `method` and `pattern` to `endpoint`; a heavy endpoint, one that hashes a password, is
// answered away from the network threads.
void add_endpoint(http::Router& router, const ApiContext& context, boost::beast::http::verb method,
                  std::string_view pattern, Endpoint endpoint,
                  http::Effort effort = http::Effort::light);

// Every endpoint under /api/v1; the development group only when the settings open it.
http::Router make_api_router(const ApiContext& context);

// The endpoints that take bodies beyond the usual limit.
http::LargeBodies large_request_bodies();

}  // namespace corvane::service::api
