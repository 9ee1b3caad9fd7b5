#include "api/api_routes.hpp"

#include <nlohmann/json.hpp>

#include "http/json_response.hpp"

namespace corvane::service::api {
namespace {

using boost::beast::http::status;
using boost::beast::http::verb;

http::Response health(const http::Request&) {
  return http::make_json_response(status::ok, {{"status", "ok"}});
}

}  // namespace

http::Router make_api_router() {
  http::Router router;
  router.add_route(verb::get, "/api/v1/health", health);
  return router;
}

}  // namespace corvane::service::api
