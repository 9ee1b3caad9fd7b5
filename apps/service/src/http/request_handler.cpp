#include "http/request_handler.hpp"

#include <utility>

#include "http/problem.hpp"

namespace corvane::service::http {

RequestHandler::RequestHandler(Router api_router, CorsPolicy cors,
                               std::optional<StaticFiles> interface_files)
    : api_router_(std::move(api_router)),
      cors_(std::move(cors)),
      interface_files_(std::move(interface_files)) {}

Response RequestHandler::handle(const Request& request) const {
  return std::visit(
      [&request](auto&& response) -> Response {
        response.version(request.version());
        response.keep_alive(request.keep_alive());
        if (request.method() == beast::http::verb::head) {
          // The header keeps the Content-Length that a GET would have received.
          return StringResponse{std::move(response.base())};
        }
        return std::move(response);
      },
      dispatch(request));
}

Response RequestHandler::dispatch(const Request& request) const {
  const auto path = target_path(request.target());
  if (path == "/api" || path.starts_with("/api/")) {
    if (auto preflight = cors_.preflight(request)) {
      return std::move(*preflight);
    }
    auto response = api_router_.route(request);
    std::visit([this, &request](auto& message) { cors_.allow(request, message.base()); }, response);
    return response;
  }
  if (interface_files_) {
    return interface_files_->serve(request);
  }
  return make_problem_response(beast::http::status::not_found, "No interface is served");
}

}  // namespace corvane::service::http
