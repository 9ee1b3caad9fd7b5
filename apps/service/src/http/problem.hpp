#pragma once

#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "http/message.hpp"

namespace corvane::service::http {

// An RFC 7807 refusal: `title` is shown to the user as it stands; `code`, when not empty, is
// the machine-readable reason a client acts on.
struct Problem {
  beast::http::status status = beast::http::status::bad_request;
  std::string title{};
  std::string code{};
  // Further members of the record that a client acts on, such as a ticket to present again.
  nlohmann::json extensions = nlohmann::json::object();
  // How long a refused client should wait before it asks again (the Retry-After header).
  std::optional<std::int64_t> retry_after_seconds{};
};

// Thrown by a handler that refuses its request; the router answers it as a problem record.
// Nothing the handler changed in the store survives, since its transaction unwinds with it.
class Refusal : public std::exception {
 public:
  explicit Refusal(Problem problem) : problem_(std::move(problem)) {}
  Refusal(beast::http::status status, std::string title, std::string code = {})
      : problem_{.status = status, .title = std::move(title), .code = std::move(code)} {}

  const Problem& problem() const { return problem_; }
  const char* what() const noexcept override { return problem_.title.c_str(); }

 private:
  Problem problem_;
};

// A refusal as an application/problem+json record: {"title", "status"[, "code"], ...extensions}.
StringResponse make_problem_response(const Problem& problem);
StringResponse make_problem_response(beast::http::status status, std::string_view title);

// A 503 refusal that asks the client to come back in a second: the service has no room for the
// request now.
StringResponse make_busy_response();

// A 405 refusal; `allowed_methods` is the Allow header value, e.g. "GET, HEAD".
StringResponse make_method_not_allowed_response(std::string_view allowed_methods);

}  // namespace corvane::service::http
