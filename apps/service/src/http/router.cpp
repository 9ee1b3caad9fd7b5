#include "http/router.hpp"

#include <algorithm>
#include <utility>

#include "http/problem.hpp"

namespace corvane::service::http {

void Router::add_route(beast::http::verb method, std::string path, Handler handler) {
  routes_[std::move(path)].push_back(Route{method, std::move(handler)});
}

Response Router::route(const Request& request) const {
  const auto path_routes = routes_.find(target_path(request.target()));
  if (path_routes == routes_.end()) {
    return make_problem_response(beast::http::status::not_found, "No such API resource");
  }
  const auto& routes = path_routes->second;
  const auto route = std::ranges::find(routes, request.method(), &Route::method);
  if (route != routes.end()) {
    return route->handler(request);
  }
  std::string allowed_methods;
  for (const auto& candidate : routes) {
    allowed_methods += allowed_methods.empty() ? "" : ", ";
    allowed_methods += beast::http::to_string(candidate.method);
  }
  return make_method_not_allowed_response(allowed_methods);
}

}  // namespace corvane::service::http
