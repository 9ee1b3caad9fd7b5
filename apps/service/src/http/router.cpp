/*
 * Finds the handler for a request in two steps, first the pattern that fits the path and then the
 * route for the method. The patterns are kept sorted with the more specific ones first, so match
 * can stop at the first fit. Both effort and route go through match, so the effort reported is
 * that of the route that will answer. Path parameters hold views into the stored patterns, so no
 * route may be added while a request is being answered.
 */
#include "http/router.hpp"

#include <algorithm>
#include <exception>
#include <iostream>
#include <ranges>
#include <stdexcept>

#include "http/problem.hpp"
#include "web/percent_decoding.hpp"

namespace corvane::service::http {
namespace {

bool is_parameter(std::string_view segment) {
  // The size test makes "{}" a written-out segment, since it has no name between the braces.
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> segments;
  // Only one leading slash is dropped, and empty segments are kept: "/a/" becomes "a" and "", so
  // it does not match the pattern "/a".
  for (const auto segment : std::views::split(path.substr(path.starts_with('/') ? 1 : 0), '/')) {
    segments.emplace_back(segment.begin(), segment.end());
  }
  return segments;
}

// Orders patterns so that, segment by segment, a written-out segment comes before a parameter.
bool more_specific(const std::vector<std::string>& left, const std::vector<std::string>& right) {
  // Written-out segments map to true and std::greater puts true first. "/sessions/incoming" gives
  // true, true and "/sessions/{id}" gives true, false, so they differ at the second segment and
  // the former sorts earlier.
  const auto literal = [](const std::string& segment) { return !is_parameter(segment); };
  return std::ranges::lexicographical_compare(left | std::views::transform(literal),
                                              right | std::views::transform(literal),
                                              std::greater{});
}

}  // namespace

const std::string& PathParameters::operator[](std::string_view name) const {
  const auto value =
      std::ranges::find(values_, name, &std::pair<std::string_view, std::string>::first);
  if (value == values_.end()) {
    // Reached when a handler asks for a name its pattern lacks; Router::route turns the exception
    // into a 500.
    throw std::logic_error("no path parameter " + std::string(name));
  }
  return value->second;
}

void Router::add_route(beast::http::verb method, std::string_view pattern, Handler handler,
                       Effort effort) {
  auto segments = split_path(pattern);
  // Parameter names are part of the comparison, so the methods of one path must be registered with
  // the same names. "/a/{id}" and "/a/{name}" would become two patterns, and match would stop at
  // the first and never reach the second.
  auto existing = std::ranges::find(patterns_, segments, &Pattern::segments);
  if (existing == patterns_.end()) {
    // The insertion keeps patterns_ sorted as match relies on; patterns of equal rank stay in the
    // order they were added.
    const auto position =
        std::ranges::upper_bound(patterns_, segments, more_specific, &Pattern::segments);
    existing = patterns_.insert(position, Pattern{std::move(segments), {}});
  }
  existing->routes.push_back(Route{method, std::move(handler), effort});
}

const Router::Pattern* Router::match(std::string_view path, PathParameters& parameters) const {
  const auto segments = split_path(path);
  for (const auto& pattern : patterns_) {
    if (pattern.segments.size() != segments.size()) {
      continue;
    }
    // Fresh for each pattern, so values gathered from one that failed halfway do not leak into the
    // next.
    PathParameters found;
    const auto fits =
        std::ranges::equal(pattern.segments, segments,
                           [&found](const std::string& expected, const std::string& actual) {
                             if (!is_parameter(expected)) {
                               return expected == actual;
                             }
                             // Decoding comes after the split, so an encoded slash stays inside
                             // its value: "a%2Fb" is one segment with the value "a/b". Written-out
                             // segments are compared undecoded. An empty or malformed value makes
                             // the pattern not fit.
                             auto value = web::percent_decode(actual);
                             if (!value || value->empty()) {
                               return false;
                             }
                             const std::string_view name(expected);
                             // Drops the braces: "{id}" has size 4, and two characters from index
                             // 1 give "id".
                             found.add(name.substr(1, name.size() - 2), std::move(*value));
                             return true;
                           });
    if (fits) {
      parameters = std::move(found);
      return &pattern;
    }
  }
  return nullptr;
}

Effort Router::effort(const Request& request) const {
  PathParameters parameters;
  const auto* pattern = match(target_path(request.target()), parameters);
  if (pattern == nullptr) {
    return Effort::light;
  }
  const auto route = std::ranges::find(pattern->routes, request.method(), &Route::method);
  return route == pattern->routes.end() ? Effort::light : route->effort;
}

Response Router::route(const Request& request, std::string client_address) const {
  PathParameters parameters;
  const auto* pattern = match(target_path(request.target()), parameters);
  if (pattern == nullptr) {
    return make_problem_response(beast::http::status::not_found, "No such API resource");
  }
  // Set after the match, which replaces the parameters whole.
  parameters.set_client_address(std::move(client_address));
  const auto route = std::ranges::find(pattern->routes, request.method(), &Route::method);
  if (route == pattern->routes.end()) {
    std::string allowed_methods;
    for (const auto& candidate : pattern->routes) {
      allowed_methods += allowed_methods.empty() ? "" : ", ";
      allowed_methods += beast::http::to_string(candidate.method);
    }
    return make_method_not_allowed_response(allowed_methods);
  }
  // Refusal derives from std::exception, so its handler must stay first or refusals would be
  // answered as 500.
  try {
    return route->handler(request, parameters);
  } catch (const Refusal& refusal) {
    return make_problem_response(refusal.problem());
  } catch (const std::exception& failure) {
    // The request and its body stay out of the log: they may carry passwords and tokens.
    std::cerr << "request " << beast::http::to_string(request.method()) << ' '
              << target_path(request.target()) << " failed: " << failure.what() << '\n';
    return make_problem_response(beast::http::status::internal_server_error,
                                 "The service failed to answer this request");
  }
}

}  // namespace corvane::service::http
