/*
 * Turns refusals into problem+json responses. The shorter overload, the busy answer and the
 * method-not-allowed answer are all built through the overload that takes a Problem, so the layout
 * of the record is decided in one place. A header that only one kind of refusal needs, such as
 * Allow, is set on the finished response.
 */
#include "http/problem.hpp"

#include <nlohmann/json.hpp>

#include "http/json_response.hpp"

namespace corvane::service::http {

StringResponse make_problem_response(const Problem& problem) {
  // The extensions are copied in first, so the problem's own title and status replace extension
  // members of the same name.
  auto body = problem.extensions;
  body["title"] = problem.title;
  body["status"] = static_cast<unsigned>(problem.status);
  if (!problem.code.empty()) {
    body["code"] = problem.code;
  }
  auto response = make_json_response(problem.status, body, "application/problem+json");
  if (problem.retry_after_seconds) {
    response.set(beast::http::field::retry_after, std::to_string(*problem.retry_after_seconds));
  }
  return response;
}

StringResponse make_problem_response(beast::http::status status, std::string_view title) {
  return make_problem_response(Problem{.status = status, .title = std::string(title)});
}

StringResponse make_busy_response() {
  return make_problem_response(Problem{.status = beast::http::status::service_unavailable,
                                       .title = "The service is busy. Try again shortly.",
                                       .code = "service_busy",
                                       .retry_after_seconds = 1});
}

StringResponse make_method_not_allowed_response(std::string_view allowed_methods) {
  auto response =
      make_problem_response(beast::http::status::method_not_allowed, "Method not allowed");
  response.set(beast::http::field::allow, allowed_methods);
  return response;
}

}  // namespace corvane::service::http
