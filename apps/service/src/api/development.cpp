#include "api/development.hpp"

#include "api/api_routes.hpp"
#include "http/json_response.hpp"

namespace corvane::service::api {
namespace {

// The account e-mails sent so far, so that tests and developers can follow their links.
http::Response outbox(const ApiContext& context, const http::Request&,
                      const http::PathParameters&) {
  return http::make_json_response(boost::beast::http::status::ok, context.outbox.messages());
}

}  // namespace

void add_development_routes(http::Router& router, const ApiContext& context) {
  add_endpoint(router, context, boost::beast::http::verb::get, "/api/v1/dev/outbox", outbox);
}

}  // namespace corvane::service::api
