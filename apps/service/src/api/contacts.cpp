#include "api/contacts.hpp"

#include <boost/algorithm/string/trim.hpp>

#include "api/api_routes.hpp"
#include "api/records.hpp"
#include "api/request_body.hpp"
#include "api/signed_in.hpp"
#include "domain/public_ids.hpp"
#include "domain/tokens.hpp"
#include "http/json_response.hpp"
#include "http/problem.hpp"
#include "store/contacts.hpp"

namespace corvane::service::api {
namespace {

using boost::beast::http::status;
using boost::beast::http::verb;

constexpr std::size_t longest_contact_name = 80;

http::Response list(const ApiContext& context, const http::Request& request,
                    const http::PathParameters&) {
  const auto claims = authenticate(context, request);
  const auto contacts = context.store.read([&](store::Connection& connection) {
    return store::contacts::of_user(connection, claims.user_id);
  });
  return http::make_json_response(status::ok, array_of(contacts, contact_record));
}

http::Response add(const ApiContext& context, const http::Request& request,
                   const http::PathParameters&) {
  const auto claims = authenticate(context, request);
  const RequestBody body(request);
  const auto name = boost::algorithm::trim_copy(
      body.limited_text("name", longest_contact_name, domain::TextLines::one));
  const auto device_public_id = body.text("devicePublicId");
  if (!domain::is_public_id(device_public_id)) {
    throw http::Refusal(status::bad_request,
                        "The field 'devicePublicId' must be a device ID of nine digits.");
  }
  const auto contact = context.store.write([&](store::Connection& connection) {
    if (store::contacts::has_device(connection, claims.user_id, device_public_id)) {
      throw http::Refusal(status::conflict, "The ID " + domain::spaced_public_id(device_public_id) +
                                                " is already in your address book.");
    }
    const store::ContactRow contact{.id = domain::new_identifier(),
                                    .user_id = signed_in_user(claims, connection).id,
                                    .name = name,
                                    .device_public_id = device_public_id,
                                    .created_at = domain::unix_milliseconds(context.clock.now())};
    store::contacts::insert(connection, contact);
    return contact;
  });
  return http::make_json_response(status::created, contact_record(contact));
}

http::Response remove(const ApiContext& context, const http::Request& request,
                      const http::PathParameters& path) {
  const auto claims = authenticate(context, request);
  // The caller's user ID goes along with the ID from the path, and false means that nothing was
  // removed for that pair.
  const bool removed = context.store.write([&](store::Connection& connection) {
    return store::contacts::remove(connection, path["id"], claims.user_id);
  });
  if (!removed) {
    // Another user's contact is answered like one that does not exist.
    throw http::Refusal(status::not_found, "There is no such entry in your address book.");
  }
  return http::make_no_content_response();
}

}  // namespace

void add_contacts_routes(http::Router& router, const ApiContext& context) {
  add_endpoint(router, context, verb::get, "/api/v1/contacts", list);
  add_endpoint(router, context, verb::post, "/api/v1/contacts", add);
  add_endpoint(router, context, verb::delete_, "/api/v1/contacts/{id}", remove);
}

}  // namespace corvane::service::api
