#include "http/problem.hpp"

#include <nlohmann/json.hpp>

#include "http/json_response.hpp"

namespace corvane::service::http {

StringResponse make_problem_response(beast::http::status status, std::string_view title) {
  const nlohmann::json body{{"title", title}, {"status", static_cast<unsigned>(status)}};
  return make_json_response(status, body, "application/problem+json");
}

StringResponse make_method_not_allowed_response(std::string_view allowed_methods) {
  auto response =
      make_problem_response(beast::http::status::method_not_allowed, "Method not allowed");
  response.set(beast::http::field::allow, allowed_methods);
  return response;
}

}  // namespace corvane::service::http
