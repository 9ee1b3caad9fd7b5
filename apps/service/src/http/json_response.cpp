/*
 * Builds the service's JSON answers and its empty 204 answer; the 11 is Beast's notation for
 * HTTP/1.1.
 */
#include "http/json_response.hpp"

#include <nlohmann/json.hpp>

namespace corvane::service::http {

StringResponse make_json_response(beast::http::status status, const nlohmann::json& body,
                                  std::string_view media_type) {
  StringResponse response{status, 11};
  response.set(beast::http::field::content_type, media_type);
  response.body() = body.dump();
  // Sets Content-Length from the body, so it must follow the assignment above.
  response.prepare_payload();
  return response;
}

StringResponse make_no_content_response() {
  // No Content-Length either: a 204 must not carry one.
  return StringResponse{beast::http::status::no_content, 11};
}

}  // namespace corvane::service::http
