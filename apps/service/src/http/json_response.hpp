#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "http/message.hpp"

namespace corvane::service::http {

StringResponse make_json_response(beast::http::status status, const nlohmann::json& body,
                                  std::string_view media_type = "application/json");

}  // namespace corvane::service::http
