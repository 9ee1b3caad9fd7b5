#pragma once

#include <optional>

#include "http/cors.hpp"
#include "http/message.hpp"
#include "http/router.hpp"
#include "http/static_files.hpp"

namespace corvane::service::http {

// Sends paths under /api/ to the API router and everything else to the interface files.
class RequestHandler {
 public:
  RequestHandler(Router api_router, CorsPolicy cors, std::optional<StaticFiles> interface_files);

  // The response matches the request's HTTP version and keep-alive wish; a HEAD
  // request gets the headers of the corresponding GET without the body.
  Response handle(const Request& request) const;

 private:
  Response dispatch(const Request& request) const;

  Router api_router_;
  CorsPolicy cors_;
  std::optional<StaticFiles> interface_files_;
};

}  // namespace corvane::service::http
