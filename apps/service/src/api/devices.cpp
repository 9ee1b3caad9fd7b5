#include "api/devices.hpp"

#include <algorithm>
#include <array>
#include <boost/algorithm/string/trim.hpp>
#include <nlohmann/json.hpp>

#include "api/api_routes.hpp"
#include "api/paging.hpp"
#include "api/records.hpp"
#include "api/request_body.hpp"
#include "api/signed_in.hpp"
#include "domain/account_rules.hpp"
#include "domain/notices.hpp"
#include "domain/session_endings.hpp"
#include "http/json_response.hpp"
#include "http/problem.hpp"
#include "security/random.hpp"
#include "store/devices.hpp"

namespace corvane::service::api {
namespace {

using boost::beast::http::status;
using boost::beast::http::verb;

// The exact, case-sensitive values that add accepts; its refusal text repeats them and must change
// with them.
constexpr std::array platforms{"windows", "macos", "linux"};
// The refusal text in add states this number too.
constexpr std::size_t longest_device_name = 80;
// Nine digits give 900 million IDs, so a draw almost never meets a taken one; the bound only
// keeps a full table from looping forever.
constexpr int public_id_draws = 32;

// Returns the first random ID that the store does not hold yet. Call it with the connection of the
// write that inserts the device, so that the ID is checked and taken in the same write.
std::string draw_public_id(store::Connection& connection) {
  for (int draw = 0; draw < public_id_draws; ++draw) {
    auto public_id = security::random_public_id();
    if (!store::devices::public_id_taken(connection, public_id)) {
      return public_id;
    }
  }
  // Not a Refusal, because the caller sent nothing wrong. In add this is thrown before the insert.
  throw std::runtime_error("no free public device ID was found");
}

http::Response list(const ApiContext& context, const http::Request& request,
                    const http::PathParameters&) {
  const auto claims = authenticate(context, request);
  // Without `page` the whole list is answered as an array, as the application expects it.
  if (!http::query_parameter(request.target(), "page")) {
    const auto devices = context.store.read([&](store::Connection& connection) {
      return store::devices::of_user(connection, claims.user_id);
    });
    return http::make_json_response(status::ok, array_of(devices, device_record));
  }
  const auto paging = read_paging(request);
  // The page and the total come from the same read. The total covers all of the user's devices:
  // page 2 at 20 per page skips 20 rows, while total_count still includes them.
  const auto [devices, total_count] = context.store.read([&](store::Connection& connection) {
    return std::pair(
        store::devices::of_user(connection, claims.user_id, paging.page_size, paging.offset()),
        store::devices::count_of_user(connection, claims.user_id));
  });
  return http::make_json_response(
      status::ok, page_record(array_of(devices, device_record), total_count, paging.page_size));
}

http::Response add(const ApiContext& context, const http::Request& request,
                   const http::PathParameters&) {
  const auto claims = authenticate(context, request);
  const RequestBody body(request);
  const auto name = boost::algorithm::trim_copy(body.typed_text("name", domain::TextLines::one));
  const auto name_length = domain::character_count(name).value_or(0);
  if (name_length == 0 || name_length > longest_device_name) {
    throw http::Refusal(status::bad_request, "Name the device (at most 80 characters).");
  }
  const auto platform = body.text("platform");
  if (std::ranges::find(platforms, platform) == platforms.end()) {
    throw http::Refusal(status::bad_request,
                        "The field 'platform' must be \"windows\", \"macos\" or \"linux\".");
  }
  const auto device = context.store.write([&](store::Connection& connection) {
    const auto user = signed_in_user(claims, connection);
    const auto limit =
        user.is_guest ? context.settings.guest_device_limit : context.settings.account_device_limit;
    if (store::devices::count_of_user(connection, user.id) >= limit) {
      throw http::Refusal(status::conflict,
                          user.is_guest
                              ? "A guest can register one device. Create an account to add more."
                              : "This account has as many devices as its plan allows. Remove one "
                                "first.",
                          "device_limit_reached");
    }
    const auto now = domain::unix_milliseconds(context.clock.now());
    const store::DeviceRow device{.id = domain::new_identifier(),
                                  .public_id = draw_public_id(connection),
                                  .user_id = user.id,
                                  .name = name,
                                  .platform = platform,
                                  .created_at = now,
                                  .last_seen_at = now};
    store::devices::insert(connection, device);
    return device;
  });
  return http::make_json_response(status::created, device_record(device));
}

[[noreturn]] void refuse_unknown_device() {
  // The same answer for another user's device as for none, so IDs reveal nothing.
  throw http::Refusal(status::not_found, "There is no such device.");
}

http::Response remove(const ApiContext& context, const http::Request& request,
                      const http::PathParameters& path) {
  const auto claims = authenticate(context, request);
  const auto ended = context.store.write([&](store::Connection& connection) {
    // This lookup is the ownership check for everything below. end_sessions_of_device is given
    // only the public ID and no user, so it must not run before the device is known to belong to
    // the caller.
    const auto device = store::devices::find_of_user(connection, path["id"], claims.user_id);
    if (!device) {
      refuse_unknown_device();
    }
    const auto now = context.clock.now();
    domain::EventBatch events;
    // Sessions are ended while the device row still exists. The events they cause are gathered in
    // the batch instead of being sent from inside the write.
    domain::end_sessions_of_device(connection, device->public_id,
                                   domain::end_reasons::device_removed, now, events);
    store::devices::remove(connection, device->id, claims.user_id);
    // The name and public ID come from the row found above, which was read before the delete.
    domain::notify(connection, claims.user_id,
                   domain::device_removed_notice(device->name, device->public_id), now);
    return events;
  });
  // Sent only once the write has returned. If the write throws, as it does for an unknown device,
  // this line is not reached and no event announces a change that was not made.
  ended.send(context.events);
  return http::make_no_content_response();
}

http::Response heartbeat(const ApiContext& context, const http::Request& request,
                         const http::PathParameters& path) {
  const auto claims = authenticate(context, request);
  // There is no separate lookup as in remove: touch gets the device ID, the owner and the time in
  // one call, and its result alone decides between 204 and 404.
  const bool touched = context.store.write([&](store::Connection& connection) {
    return store::devices::touch(connection, path["id"], claims.user_id,
                                 domain::unix_milliseconds(context.clock.now()));
  });
  if (!touched) {
    refuse_unknown_device();
  }
  return http::make_no_content_response();
}

}  // namespace

void add_devices_routes(http::Router& router, const ApiContext& context) {
  add_endpoint(router, context, verb::get, "/api/v1/devices", list);
  add_endpoint(router, context, verb::post, "/api/v1/devices", add);
  add_endpoint(router, context, verb::delete_, "/api/v1/devices/{id}", remove);
  add_endpoint(router, context, verb::post, "/api/v1/devices/{id}/heartbeat", heartbeat);
}

}  // namespace corvane::service::api
