#include "api/api_routes.hpp"

namespace corvane::service::api {

void add_endpoint(http::Router& router, const ApiContext& context, boost::beast::http::verb method,
                  std::string_view pattern, Endpoint endpoint) {
  router.add_route(
      method, pattern,
      [&context, endpoint](const http::Request& request, const http::PathParameters& path) {
        return endpoint(context, request, path);
      });
}

http::Router make_api_router(const ApiContext& context) {
  http::Router router;
  add_meta_routes(router, context);
  add_auth_routes(router, context);
  add_users_routes(router, context);
  add_devices_routes(router, context);
  add_sessions_routes(router, context);
  add_peer_configuration_routes(router, context);
  if (context.settings.development) {
    add_development_routes(router, context);
  }
  return router;
}

}  // namespace corvane::service::api
