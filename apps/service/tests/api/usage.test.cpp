// The plan and today's use as the plan page shows them, counted over UTC days.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "test_service.hpp"

namespace corvane::service {
namespace {

using namespace std::chrono_literals;
using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;
using test_support::json_of;
using test_support::Party;
using test_support::SignedIn;
using test_support::TestService;

// A wrong status is reported with the response body but does not stop the test: the body is still
// parsed and the caller's comparison runs as well.
json usage_of(TestService& service, const SignedIn& user) {
  const auto response =
      service.call(verb::get, "/api/v1/usage/me", std::nullopt, user.access_token);
  EXPECT_EQ(response.result(), status::ok) << response.body();
  return json_of(response);
}

// The tests compare whole JSON objects for equality, so a missing or an extra field fails them
// just as a wrong number does.
json plan(std::string_view name, int wait_seconds, int wait_after_minutes) {
  return {{"name", name}, {"waitSeconds", wait_seconds}, {"waitAfterMinutes", wait_after_minutes}};
}

json used(int sessions, int minutes) {
  return {{"sessionsToday", sessions}, {"minutesToday", minutes}};
}

TEST(UsageTest, EachPlanStatesItsAllowanceAsTheSettingsGiveIt) {
  TestService defaults;
  EXPECT_EQ(usage_of(defaults, defaults.guest()),
            (json{{"plan", plan("Guest", 30, 10)}, {"used", used(0, 0)}}));
  EXPECT_EQ(usage_of(defaults, defaults.account("asha@example.org")).at("plan"),
            plan("Free", 30, 60));

  // The changed settings go in while the service is being built. A wait of zero is still stated,
  // as 0, and the 90 minutes stay minutes instead of turning into hours.
  TestService adjusted([](Settings& settings) {
    settings.api.sessions.plans.wait = 0s;
    settings.api.sessions.plans.guest_daily_time = 20min;
    settings.api.sessions.plans.account_daily_time = 90min;
  });
  EXPECT_EQ(usage_of(adjusted, adjusted.guest()).at("plan"), plan("Guest", 0, 20));
  EXPECT_EQ(usage_of(adjusted, adjusted.account("asha@example.org")).at("plan"),
            plan("Free", 0, 90));
}

class UsageCountTest : public ::testing::Test {
 protected:
  // The viewer asks for the host's computer; the host answers.
  std::string connect(bool approve) {
    const auto asked =
        service_.call(verb::post, "/api/v1/sessions",
                      json{{"devicePublicId", host_.public_id}, {"permissions", "ScreenView"}},
                      viewer_.user.access_token);
    EXPECT_EQ(asked.result(), status::created) << asked.body();
    const auto id = json_of(asked).at("id").get<std::string>();
    const auto answered =
        service_.call(verb::post, "/api/v1/sessions/" + id + (approve ? "/approve" : "/reject"),
                      json{{"permissions", "ScreenView"}}, host_.user.access_token);
    // Approving and rejecting share this check, so it accepts whatever success code either one
    // answers with.
    EXPECT_LT(static_cast<int>(answered.result()), 300) << answered.body();
    return id;
  }
  // Moves the clock past the access tokens' lifetime, and signs both in again.
  void pass_long(std::chrono::minutes time) {
    // The clock must move first: tokens signed before the move would already be past their
    // lifetime at the next call.
    service_.clock().advance(time);
    host_.user = service_.sign_in("host@example.com", "correct horse 1");
    viewer_.user = service_.sign_in("viewer@example.com", "correct horse 1");
  }
  void end(const std::string& id) {
    service_.call(verb::post, "/api/v1/sessions/" + id + "/end", json::object(),
                  viewer_.user.access_token);
  }

  // Members are built in the order of their declaration, and both parties are made through the
  // service, so it has to stand first.
  TestService service_;
  Party host_ = service_.with_device(service_.account("host@example.com"), "Front desk");
  Party viewer_ = service_.with_device(service_.account("viewer@example.com"), "Laptop");
};

TEST_F(UsageCountTest, SessionsThatStartedCountWithTheirWholeMinutes) {
  connect(false);
  EXPECT_EQ(usage_of(service_, viewer_.user).at("used"), used(0, 0)) << "a refusal is no session";

  const auto first = connect(true);
  // 90 seconds hold one whole minute; the 30 seconds left over are not shown.
  service_.clock().advance(90s);
  end(first);
  EXPECT_EQ(usage_of(service_, viewer_.user).at("used"), used(1, 1));

  // A running session counts up to now.
  connect(true);
  // 1.5 minutes from the ended session and 3 from the running one make 4.5, which is shown as 4.
  service_.clock().advance(3min);
  EXPECT_EQ(usage_of(service_, viewer_.user).at("used"), used(2, 4));
  EXPECT_EQ(usage_of(service_, host_.user).at("used"), used(0, 0)) << "hosting uses no allowance";
}

TEST_F(UsageCountTest, ANewUtcDayStartsAfreshWithTheTimeAfterMidnight) {
  // The clock stands at 09:00 UTC; the session starts at 23:50 and runs into the next day.
  pass_long(14h + 50min);
  const auto id = connect(true);
  // 25 minutes from 23:50 lead to 00:15, so 10 of them belong to yesterday and 15 to today.
  pass_long(25min);
  EXPECT_EQ(usage_of(service_, viewer_.user).at("used"), used(0, 15))
      << "it started yesterday; today has its last 15 minutes";
  end(id);
  // The session ended at 00:15, so the day reached now holds neither its start nor a minute of it.
  pass_long(24h);
  EXPECT_EQ(usage_of(service_, viewer_.user).at("used"), used(0, 0));
}

}  // namespace
}  // namespace corvane::service
