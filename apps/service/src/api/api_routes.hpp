#pragma once

#include "http/router.hpp"

namespace corvane::service::api {

// The service's REST API, all under /api/v1/.
http::Router make_api_router();

}  // namespace corvane::service::api
