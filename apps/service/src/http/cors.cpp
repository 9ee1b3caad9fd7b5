/*
 * Answers browsers' preflight requests and adds the cross-origin headers to responses. Both paths
 * rest on allows, which compares the request's Origin with the configured list. preflight builds a
 * complete answer, while allow only adds headers to a response made elsewhere.
 */
#include "http/cors.hpp"

#include <algorithm>
#include <utility>

#include "http/problem.hpp"

namespace corvane::service::http {
namespace {

using beast::http::field;

constexpr std::string_view allowed_methods = "GET, POST, PUT, DELETE";
// The interface's own headers, the hub client's, and the header a tunnelling service wants.
constexpr std::string_view allowed_headers =
    "Authorization, Content-Type, X-App-Version, X-Requested-With, X-SignalR-User-Agent, "
    "ngrok-skip-browser-warning";
// Lets a browser reuse a preflight answer for ten minutes before it asks again.
constexpr std::string_view preflight_lifetime_seconds = "600";

}  // namespace

CorsPolicy::CorsPolicy(std::vector<std::string> allowed_origins)
    : allowed_origins_(std::move(allowed_origins)) {}

bool CorsPolicy::allows(const Request& request) const {
  const auto origin = request[field::origin];
  // The match is exact, so scheme, host and port must be written as the browser sends them. A
  // missing Origin reads as empty and is turned away first, even if the list held an empty entry.
  return !origin.empty() && std::ranges::find(allowed_origins_, origin) != allowed_origins_.end();
}

std::optional<StringResponse> CorsPolicy::preflight(const Request& request) const {
  // An OPTIONS request lacking either header is not a preflight and is left to the caller.
  if (request.method() != beast::http::verb::options ||
      request.find(field::origin) == request.end() ||
      request.find(field::access_control_request_method) == request.end()) {
    return std::nullopt;
  }
  if (!allows(request)) {
    auto refusal = make_problem_response(beast::http::status::forbidden,
                                         "This origin may not call the Corvane service.");
    // For a refused origin this adds only Vary, so a cache does not hand the refusal to an allowed
    // origin.
    allow(request, refusal.base());
    return refusal;
  }
  StringResponse response{beast::http::status::no_content, request.version()};
  allow(request, response.base());
  response.set(field::access_control_allow_methods, allowed_methods);
  response.set(field::access_control_allow_headers, allowed_headers);
  response.set(field::access_control_max_age, preflight_lifetime_seconds);
  return response;
}

void CorsPolicy::allow(const Request& request, beast::http::response_header<>& response) const {
  // Caches must keep answers for different origins apart.
  response.set(field::vary, "Origin");
  if (allows(request)) {
    // Echoes the one origin that asked, since the header can name a single origin and not a list.
    response.set(field::access_control_allow_origin, request[field::origin]);
  }
}

}  // namespace corvane::service::http
