#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "http/message.hpp"

namespace corvane::service::http {

// An answer with a JSON body.
StringResponse make_json_response(beast::http::status status, const nlohmann::json& body,
                                  std::string_view media_type = "application/json");

// An answer without a body (204 No Content).
StringResponse make_no_content_response();

}  // namespace corvane::service::http
