/*
 * Decides who answers a request, by its path without the query. Ordinary requests pass through
 * handle, which sends them through dispatch to the router or the interface files and then fits the
 * response to the request. Upgrade requests pass through upgrade, which wraps decide_upgrade in
 * the same way. The body limits are worked out from the header alone, and effort uses the same
 * prefix test as dispatch, so both agree on which requests belong to the router.
 */
#include "http/request_handler.hpp"

#include <algorithm>
#include <utility>

#include "http/problem.hpp"

namespace corvane::service::http {

RequestHandler::RequestHandler(Router router, std::vector<std::string> routed_prefixes,
                               CorsPolicy cors, std::optional<StaticFiles> interface_files,
                               UpgradeHandlers upgrades, BodyLimits body_limits)
    : router_(std::move(router)),
      routed_prefixes_(std::move(routed_prefixes)),
      cors_(std::move(cors)),
      interface_files_(std::move(interface_files)),
      upgrades_(std::move(upgrades)),
      body_limits_(std::move(body_limits)) {}

namespace {

// Registering, the largest body that signing in takes, is well below 4 KiB.
constexpr std::uint64_t body_limit_before_sign_in = 64 * 1024;
constexpr std::uint64_t usual_body_limit = 1024 * 1024;

}  // namespace

std::uint64_t RequestHandler::body_limit(const beast::http::request_header<>& header) const {
  // An empty signs_in must be tested first, since calling an empty std::function throws. A request
  // without an Authorization header is judged by an empty value.
  if (!body_limits_.signs_in || !body_limits_.signs_in(header[beast::http::field::authorization])) {
    return body_limit_before_sign_in;
  }
  const auto found = body_limits_.large_bodies.find(target_path(header.target()));
  return found == body_limits_.large_bodies.end() ? usual_body_limit : found->second;
}

std::uint64_t RequestHandler::largest_body_limit() const {
  // Starting from the usual limit covers an empty map and entries below 1 MiB; the limit before
  // sign-in is smaller still and needs no look.
  auto largest = usual_body_limit;
  for (const auto& [path, limit] : body_limits_.large_bodies) {
    largest = std::max(largest, limit);
  }
  return largest;
}

Effort RequestHandler::effort(const Request& request) const {
  return routed(target_path(request.target())) ? router_.effort(request) : Effort::light;
}

Response RequestHandler::handle(const Request& request, std::string client_address) const {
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
      dispatch(request, std::move(client_address)));
}

UpgradeAnswer RequestHandler::upgrade(const Request& request) const {
  auto answer = decide_upgrade(request);
  // Only a refusal is adjusted; a ConnectionTaker passes through untouched.
  if (auto* refusal = std::get_if<StringResponse>(&answer)) {
    refusal->version(request.version());
    // A client whose upgrade failed does not send another request on the connection.
    refusal->keep_alive(false);
  }
  return answer;
}

UpgradeAnswer RequestHandler::decide_upgrade(const Request& request) const {
  const auto handler = upgrades_.find(target_path(request.target()));
  if (handler == upgrades_.end()) {
    return make_problem_response(beast::http::status::not_found,
                                 "No WebSocket is served at this address");
  }
  try {
    return handler->second(request);
  } catch (const Refusal& refusal) {
    return make_problem_response(refusal.problem());
  }
}

bool RequestHandler::routed(std::string_view path) const {
  // A prefix has to end at a segment boundary: "/api" takes "/api" and "/api/v1" but not "/apix".
  // Comparing the sizes first keeps the index within the path.
  return std::ranges::any_of(routed_prefixes_, [path](std::string_view prefix) {
    return path.starts_with(prefix) && (path.size() == prefix.size() || path[prefix.size()] == '/');
  });
}

Response RequestHandler::dispatch(const Request& request, std::string client_address) const {
  const auto path = target_path(request.target());
  if (routed(path)) {
    // A preflight is answered before the router is asked, so it needs no route of its own.
    if (auto preflight = cors_.preflight(request)) {
      return std::move(*preflight);
    }
    auto response = router_.route(request, std::move(client_address));
    // Runs on whatever the router returned, its 404, 405 and 500 records included, through the
    // header base that both response types share.
    std::visit([this, &request](auto& message) { cors_.allow(request, message.base()); }, response);
    return response;
  }
  if (interface_files_) {
    return interface_files_->serve(request);
  }
  return make_problem_response(beast::http::status::not_found, "No interface is served");
}

}  // namespace corvane::service::http
