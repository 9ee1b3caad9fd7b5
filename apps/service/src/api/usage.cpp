/*
 * Answers with the viewer's plan next to what they used of it since the start of the day. The user
 * row and the day's figures come from one read transaction, and a single reading of the clock sets
 * both ends of the period.
 */
#include "api/usage.hpp"

#include <chrono>
#include <nlohmann/json.hpp>

#include "api/api_routes.hpp"
#include "api/signed_in.hpp"
#include "domain/plans.hpp"
#include "http/json_response.hpp"
#include "store/sessions.hpp"

namespace corvane::service::api {
namespace {

using boost::beast::http::status;

// The viewer's plan and what it used today. Days are UTC days, as the plan's gates count them.
http::Response usage_of_me(const ApiContext& context, const http::Request& request,
                           const http::PathParameters&) {
  const auto claims = authenticate(context, request);
  const auto now = context.clock.now();
  const auto [user, usage] = context.store.read([&](store::Connection& connection) {
    auto user = signed_in_user(claims, connection);
    // Counts from midnight UTC to now: at 10:30 UTC the period covers ten and a half hours,
    // whatever the viewer's own time zone.
    auto usage = store::sessions::day_usage(connection, user.id,
                                            domain::unix_milliseconds(domain::day_start(now)),
                                            domain::unix_milliseconds(now));
    return std::pair(std::move(user), std::move(usage));
  });
  const auto plan = domain::plan_for(user.is_guest, context.settings.sessions.plans);
  nlohmann::json record;
  // count() yields a bare number, so the units in these keys hold only while the plan's duration
  // types match them.
  record["plan"] = {{"name", plan.name},
                    {"waitSeconds", plan.wait.count()},
                    {"waitAfterMinutes", plan.wait_after.count()}};
  // The cast cuts off the unfinished minute: 119,999 ms are reported as 1 minute, 120,000 ms as 2.
  record["used"] = {{"sessionsToday", usage.sessions},
                    {"minutesToday", std::chrono::duration_cast<std::chrono::minutes>(
                                         std::chrono::milliseconds{usage.milliseconds})
                                         .count()}};
  return http::make_json_response(status::ok, record);
}

}  // namespace

void add_usage_routes(http::Router& router, const ApiContext& context) {
  add_endpoint(router, context, boost::beast::http::verb::get, "/api/v1/usage/me", usage_of_me);
}

}  // namespace corvane::service::api
