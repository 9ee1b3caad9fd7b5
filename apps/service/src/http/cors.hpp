#pragma once

#include <optional>
#include <string>
#include <vector>

#include "http/message.hpp"

namespace corvane::service::http {

// Cross-origin access for the interface's own origins: pages of those origins may call the API
// with a bearer token; no origin is ever allowed credentials such as cookies.
class CorsPolicy {
 public:
  explicit CorsPolicy(std::vector<std::string> allowed_origins);

  // The answer to a preflight request (OPTIONS with Origin and Access-Control-Request-Method);
  // nothing for any other request.
  std::optional<StringResponse> preflight(const Request& request) const;

  // Marks a response to an allowed origin as readable by it.
  void allow(const Request& request, beast::http::response_header<>& response) const;

 private:
  bool allows(const Request& request) const;

  std::vector<std::string> allowed_origins_;
};

}  // namespace corvane::service::http
