#pragma once

#include <string_view>

#include "http/message.hpp"

namespace corvane::service::http {

// A refusal as an application/problem+json record: {"title": ..., "status": ...}.
StringResponse make_problem_response(beast::http::status status, std::string_view title);

// A 405 refusal; `allowed_methods` is the Allow header value, e.g. "GET, HEAD".
StringResponse make_method_not_allowed_response(std::string_view allowed_methods);

}  // namespace corvane::service::http
