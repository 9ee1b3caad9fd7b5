/*
 * Answers the list and delete requests for a user's blocks. Each handler authenticates first, then
 * runs one store operation scoped by the user ID in the claims, and builds its response from the
 * result. add_blocks_routes makes the handlers reachable by binding them to their paths.
 */
#include "api/blocks.hpp"

#include "api/api_routes.hpp"
#include "api/records.hpp"
#include "api/signed_in.hpp"
#include "http/json_response.hpp"
#include "http/problem.hpp"
#include "store/blocks.hpp"

namespace corvane::service::api {
namespace {

using boost::beast::http::status;
using boost::beast::http::verb;

// Blocks are made by blocking the viewer of a session; here they are listed and lifted.
http::Response list(const ApiContext& context, const http::Request& request,
                    const http::PathParameters&) {
  const auto claims = authenticate(context, request);
  const auto blocks = context.store.read([&](store::Connection& connection) {
    return store::blocks::of_owner(connection, claims.user_id);
  });
  // A user with no blocks gets an empty JSON array, not null, since array_of starts from an array.
  return http::make_json_response(status::ok, array_of(blocks, block_record));
}

http::Response remove(const ApiContext& context, const http::Request& request,
                      const http::PathParameters& path) {
  const auto claims = authenticate(context, request);
  // The result is carried out of the callback, so the refusal is thrown only after the write has
  // returned.
  const bool removed = context.store.write([&](store::Connection& connection) {
    return store::blocks::remove(connection, path["id"], claims.user_id);
  });
  if (!removed) {
    throw http::Refusal(status::not_found, "There is no such block.");
  }
  return http::make_no_content_response();
}

}  // namespace

void add_blocks_routes(http::Router& router, const ApiContext& context) {
  add_endpoint(router, context, verb::get, "/api/v1/blocks", list);
  add_endpoint(router, context, verb::delete_, "/api/v1/blocks/{id}", remove);
}

}  // namespace corvane::service::api
