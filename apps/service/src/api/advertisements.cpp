/*
 * Serves the banner and the timed advertisement break, plus development endpoints that add and
 * remove advertisements. A break takes two requests: `next` picks an advertisement and stores an
 * impression with its start time, and `complete` later finds that impression by the id the client
 * was given and closes it once enough time has passed. The time is measured from the stored start
 * by the service's own clock, so the client's timing plays no part. Refusals are thrown, also from
 * inside store transactions.
 */
#include "api/advertisements.hpp"

#include <nlohmann/json.hpp>

#include "api/api_routes.hpp"
#include "api/records.hpp"
#include "api/request_body.hpp"
#include "api/signed_in.hpp"
#include "domain/advertisement_rules.hpp"
#include "domain/tokens.hpp"
#include "http/json_response.hpp"
#include "http/problem.hpp"
#include "store/advertisements.hpp"

namespace corvane::service::api {
namespace {

using boost::beast::http::status;
using boost::beast::http::verb;

// An advertisement for a guest; an account sees none.
http::Response banner(const ApiContext& context, const http::Request& request,
                      const http::PathParameters&) {
  const auto claims = authenticate(context, request);
  const auto advertisement = context.store.read([&](store::Connection& connection) {
    // The guest flag is read from the stored user, not from the token's claims, so a guest who has
    // since registered stops seeing banners even with an older token.
    return signed_in_user(claims, connection).is_guest ? store::advertisements::random(connection)
                                                       : std::nullopt;
  });
  // Reached both for an account and for a guest when there is no advertisement; the client gets
  // the same empty answer in either case.
  if (!advertisement) {
    return http::make_no_content_response();
  }
  return http::make_json_response(status::ok, banner_record(*advertisement));
}

// Hands out a break; it counts from now.
http::Response next(const ApiContext& context, const http::Request& request,
                    const http::PathParameters&) {
  const auto claims = authenticate(context, request);
  // Picking the advertisement and recording the impression share one write transaction, so the
  // impression refers to an advertisement that still exists at that moment.
  const auto [advertisement,
              impression_id] = context.store.write([&](store::Connection& connection) {
    const auto user = signed_in_user(claims, connection);
    auto advertisement = store::advertisements::random(connection);
    if (!advertisement) {
      throw http::Refusal(status::not_found, "There is no advertisement to show.");
    }
    auto impression_id = domain::new_identifier();
    store::advertisements::insert_impression(connection, impression_id, user.id, advertisement->id,
                                             domain::unix_milliseconds(context.clock.now()));
    // The advertisement is moved out only here, after its id has been used for the impression.
    return std::pair(std::move(*advertisement), std::move(impression_id));
  });
  return http::make_json_response(status::ok,
                                  advertisement_break_record(advertisement, impression_id));
}

// Marks a break as watched once its seconds have passed; a watched break stays as it was.
http::Response complete(const ApiContext& context, const http::Request& request,
                        const http::PathParameters& path) {
  const auto claims = authenticate(context, request);
  const auto& id = path["impressionId"];
  // Read once, so the check of the remaining time and the recorded completion use the same
  // instant.
  const auto now = domain::unix_milliseconds(context.clock.now());
  context.store.write([&](store::Connection& connection) {
    const auto impression = store::advertisements::find_impression(connection, id, claims.user_id);
    if (!impression) {
      // Another user's break is answered like one that does not exist.
      throw http::Refusal(status::not_found, "There is no such advertisement break.");
    }
    // Returning early leads to the same empty answer as a first completion, so a client may safely
    // repeat the request, and the first completion time is kept.
    if (impression->completed_at) {
      return;
    }
    // Times are in milliseconds and the length in seconds. A 15-second break handed out at
    // 1,000,000 ends at 1,015,000; at 1,012,300 there are 2,700 left. At exactly 0 left the break
    // counts as watched.
    const auto left = impression->handed_out_at + impression->seconds * 1000 - now;
    if (left > 0) {
      // Rounds up, so the client is never told to retry too early: 2,700 ms gives 3,699 / 1000 = 3
      // seconds, and 1 ms still gives 1. The same number goes into the message and the retry hint.
      const auto seconds = (left + 999) / 1000;
      throw http::Refusal(
          http::Problem{.status = status::conflict,
                        .title = "The advertisement has not ended yet: " + std::to_string(seconds) +
                                 (seconds == 1 ? " second" : " seconds") + " left.",
                        .retry_after_seconds = seconds});
    }
    store::advertisements::complete_impression(connection, id, claims.user_id, now);
  });
  return http::make_no_content_response();
}

// Adds an advertisement, as the operator's `advertise` does.
http::Response add_advertisement(const ApiContext& context, const http::Request& request,
                                 const http::PathParameters&) {
  const RequestBody body(request);
  // The rules for an advertisement's fields are applied in the domain function, not here; its
  // error text becomes the title of the 400 answer.
  auto added = domain::add_advertisement(context.store,
                                         {.title = body.text("title"),
                                          .body = body.text("body"),
                                          .seconds = body.whole_number("seconds"),
                                          .link_url = body.optional_text("linkUrl"),
                                          .image_url = body.optional_text("imageUrl")},
                                         context.clock.now());
  if (!added) {
    throw http::Refusal(status::bad_request, std::move(added.error()));
  }
  return http::make_json_response(status::created, advertisement_record(*added));
}

http::Response remove_advertisement(const ApiContext& context, const http::Request&,
                                    const http::PathParameters& path) {
  // The transaction reports whether a row was removed, so deleting the same id a second time
  // answers 404.
  const bool removed = context.store.write([&](store::Connection& connection) {
    return store::advertisements::remove(connection, path["id"]);
  });
  if (!removed) {
    throw http::Refusal(status::not_found, "There is no such advertisement.");
  }
  return http::make_no_content_response();
}

}  // namespace

void add_advertisements_routes(http::Router& router, const ApiContext& context) {
  add_endpoint(router, context, verb::get, "/api/v1/advertisements/banner", banner);
  add_endpoint(router, context, verb::get, "/api/v1/advertisements/next", next);
  add_endpoint(router, context, verb::post,
               "/api/v1/advertisements/impressions/{impressionId}/complete", complete);
  // Without the development setting these two routes are never registered, rather than being
  // refused inside the handlers.
  if (context.settings.development) {
    add_endpoint(router, context, verb::post, "/api/v1/dev/advertisements", add_advertisement);
    add_endpoint(router, context, verb::delete_, "/api/v1/dev/advertisements/{id}",
                 remove_advertisement);
  }
}

}  // namespace corvane::service::api
