#include "api/notifications.hpp"

#include "api/api_routes.hpp"
#include "api/paging.hpp"
#include "api/records.hpp"
#include "api/request_body.hpp"
#include "api/signed_in.hpp"
#include "domain/account_rules.hpp"
#include "domain/tokens.hpp"
#include "http/json_response.hpp"
#include "http/problem.hpp"
#include "store/notifications.hpp"

namespace corvane::service::api {
namespace {

using boost::beast::http::status;
using boost::beast::http::verb;

constexpr std::size_t longest_title = 150;
constexpr std::size_t longest_body = 2000;

http::Response list(const ApiContext& context, const http::Request& request,
                    const http::PathParameters&) {
  const auto claims = authenticate(context, request);
  const auto paging = read_paging(request);
  // Page and total are read in one callback, so both come from the same read. The total counts all
  // of the user's notifications, not just those on the page.
  const auto [notifications, total_count] = context.store.read([&](store::Connection& connection) {
    return std::pair(store::notifications::of_user(connection, claims.user_id, paging.page_size,
                                                   paging.offset()),
                     store::notifications::count_of_user(connection, claims.user_id));
  });
  return http::make_json_response(
      status::ok,
      page_record(array_of(notifications, notification_record), total_count, paging.page_size));
}

http::Response mark_read(const ApiContext& context, const http::Request& request,
                         const http::PathParameters& path) {
  const auto claims = authenticate(context, request);
  context.store.write([&](store::Connection& connection) {
    // The lookup decides the answer, since the result of mark_read below is not examined. Without
    // it, an unknown ID would be answered with 204. The throw leaves the callback before anything
    // is marked.
    if (!store::notifications::find_of_user(connection, path["id"], claims.user_id)) {
      // Another user's notification is answered like one that does not exist.
      throw http::Refusal(status::not_found, "There is no such notification.");
    }
    store::notifications::mark_read(connection, path["id"], claims.user_id,
                                    domain::unix_milliseconds(context.clock.now()));
  });
  return http::make_no_content_response();
}

// Leaves a notification for the user named by `email` or `userId`, so that developers and tests
// can fill the list without waiting for the service to have something to say.
http::Response leave_notification(const ApiContext& context, const http::Request& request,
                                  const http::PathParameters&) {
  const RequestBody body(request);
  const auto email = body.optional_text("email");
  const auto user_id = body.optional_text("userId");
  if (!email && !user_id) {
    throw http::Refusal(status::bad_request, "Name the user by 'email' or 'userId'.");
  }
  const auto title = body.limited_text("title", longest_title, domain::TextLines::one);
  const auto text = body.limited_text("body", longest_body, domain::TextLines::several);
  const auto notification = context.store.write([&](store::Connection& connection) {
    const auto user =
        email ? store::users::find_by_email(connection, domain::normalized_email(*email))
              : store::users::find_by_id(connection, *user_id);
    if (!user) {
      throw http::Refusal(status::not_found, "There is no such user.");
    }
    const store::NotificationRow notification{
        .id = domain::new_identifier(),
        .user_id = user->id,
        .title = title,
        .body = text,
        .created_at = domain::unix_milliseconds(context.clock.now())};
    store::notifications::insert(connection, notification);
    return notification;
  });
  return http::make_json_response(status::created, notification_record(notification));
}

}  // namespace

void add_notifications_routes(http::Router& router, const ApiContext& context) {
  add_endpoint(router, context, verb::get, "/api/v1/notifications", list);
  add_endpoint(router, context, verb::post, "/api/v1/notifications/{id}/read", mark_read);
  // leave_notification does not authenticate and writes to whichever user the body names, so its
  // route must stay behind this condition. The setting is read when the routes are added, so
  // changing it later does not add or remove the route.
  if (context.settings.development) {
    add_endpoint(router, context, verb::post, "/api/v1/dev/notifications", leave_notification);
  }
}

}  // namespace corvane::service::api
