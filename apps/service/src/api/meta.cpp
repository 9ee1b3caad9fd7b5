/*
 * Answers two questions from the running service and its settings, without authenticating the
 * caller or opening the store. The health answer is constant, while the version answer looks up
 * one platform in the configured map.
 */
#include "api/meta.hpp"

#include <nlohmann/json.hpp>

#include "api/api_routes.hpp"
#include "http/json_response.hpp"
#include "http/problem.hpp"

namespace corvane::service::api {
namespace {

using boost::beast::http::status;
using boost::beast::http::verb;

http::Response health(const ApiContext&, const http::Request&, const http::PathParameters&) {
  return http::make_json_response(status::ok, {{"status", "ok"}});
}

http::Response latest_version(const ApiContext& context, const http::Request& request,
                              const http::PathParameters&) {
  const auto platform = http::query_parameter(request.target(), "platform");
  // A missing parameter and an empty one, as in `?platform=`, both get 400. A platform that is
  // named but not in the map gets 404 below.
  if (!platform || platform->empty()) {
    throw http::Refusal(status::bad_request, "The query parameter 'platform' is required.");
  }
  // The name is looked up as given, with no trimming or change of case here.
  const auto version = context.settings.latest_versions.find(*platform);
  if (version == context.settings.latest_versions.end()) {
    throw http::Refusal(status::not_found, "No version is published for this platform.");
  }
  return http::make_json_response(status::ok, {{"version", version->second}});
}

}  // namespace

void add_meta_routes(http::Router& router, const ApiContext& context) {
  add_endpoint(router, context, verb::get, "/api/v1/health", health);
  add_endpoint(router, context, verb::get, "/api/v1/versions/latest", latest_version);
}

}  // namespace corvane::service::api
