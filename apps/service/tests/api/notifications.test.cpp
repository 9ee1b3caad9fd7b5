// Notifications: each user reads their own, newest first and by page, and marks them read once;
// the service leaves one on a sign-in beside a live one and on the removal of a computer.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "domain/public_ids.hpp"
#include "test_service.hpp"

namespace corvane::service {
namespace {

using namespace std::chrono_literals;
using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;
using test_support::expect_problem;
using test_support::json_of;
using test_support::SignedIn;
using test_support::TestService;

// Leaves, lists and marks notifications over the API. Most tests put notifications in with leave
// or leave_for, mark them with read and look at the result through page; the others make the
// service write its own by signing in or removing a computer. Both kinds arrive in the same list,
// so totalCount also shows that nothing extra was written. The asha_ account is already signed in
// when a test body starts, and the sign-in tests count on that live sign-in.
class NotificationsTest : public ::testing::Test {
 protected:
  // Sends no access token: the request itself names the user who is to get the notification. The
  // raw response is returned so that refusals can be checked too.
  test_support::ClientResponse leave(json request) {
    return service_.call(verb::post, "/api/v1/dev/notifications", std::move(request));
  }
  // Leaves a notification for `email` through the development endpoint.
  json leave_for(std::string_view email, std::string_view title) {
    const auto response = leave(json{{"email", email}, {"title", title}, {"body", "Details."}});
    // EXPECT is used because gtest's ASSERT macros need a function returning void. After a failure
    // the helper carries on, and the printed body shows why the request was refused.
    EXPECT_EQ(response.result(), status::created) << response.body();
    return json_of(response);
  }
  // Expects success, so calls that should be refused go to service_ directly. The query must bring
  // its own question mark.
  json page(const SignedIn& user, std::string_view query = "") {
    const auto response = service_.call(verb::get, "/api/v1/notifications" + std::string(query),
                                        std::nullopt, user.access_token);
    EXPECT_EQ(response.result(), status::ok) << response.body();
    return json_of(response);
  }
  test_support::ClientResponse read(const SignedIn& user, std::string_view id) {
    return service_.call(verb::post, "/api/v1/notifications/" + std::string(id) + "/read",
                         json::object(), user.access_token);
  }
  // Reduces a page to its titles in the order received, which is enough to check sorting and
  // paging.
  static std::vector<std::string> titles(const json& page) {
    std::vector<std::string> titles;
    for (const auto& item : page.at("items")) {
      titles.push_back(item.at("title"));
    }
    return titles;
  }

  TestService service_;
  // Must stay below service_: members are initialised in the order they are declared, and this one
  // calls service_.
  SignedIn asha_ = service_.account("asha@example.org");
};

TEST_F(NotificationsTest, TheListIsAPageNewestFirst) {
  // A user without notifications still gets a full page record, with the default page size of 20.
  EXPECT_EQ(page(asha_), (json{{"items", json::array()}, {"totalCount", 0}, {"pageSize", 20}}));
  const auto first = leave_for("asha@example.org", "First");
  // A minute between notifications gives each its own creation time, so newest first has just one
  // right order.
  service_.clock().advance(1min);
  leave_for("asha@example.org", "Second");
  service_.clock().advance(1min);
  leave_for("asha@example.org", "Third");

  // The ID cannot be foretold, so it is taken from the answer itself; all other fields are
  // compared with fixed values.
  EXPECT_EQ(first, (json{{"id", first.at("id")},
                         {"title", "First"},
                         {"body", "Details."},
                         {"createdAtUtc", "2026-12-14T09:00:00.000Z"},
                         {"readAtUtc", nullptr}}));
  const auto all = page(asha_);
  EXPECT_EQ(titles(all), (std::vector<std::string>{"Third", "Second", "First"}));
  EXPECT_EQ(all.at("totalCount"), 3);
  // The oldest entry in the list must equal the answer given when it was created, field for field.
  EXPECT_EQ(all.at("items").back(), first);
  // In pages of two, Third and Second fill page one and First is left for page two. The total
  // still counts all three, not just the page.
  const auto second_page = page(asha_, "?page=2&pageSize=2");
  EXPECT_EQ(titles(second_page), std::vector<std::string>{"First"});
  EXPECT_EQ(second_page.at("totalCount"), 3);
  EXPECT_EQ(second_page.at("pageSize"), 2);
  expect_problem(
      service_.call(verb::get, "/api/v1/notifications?page=0", std::nullopt, asha_.access_token),
      status::bad_request);
}

TEST_F(NotificationsTest, ReadingKeepsTheFirstTime) {
  const auto id = leave_for("asha@example.org", "Hello").at("id").get<std::string>();
  // Created at 09:00, the notification is read at 09:05 and again at 09:10. Both calls succeed,
  // but the time of the first one stays.
  service_.clock().advance(5min);
  EXPECT_EQ(read(asha_, id).result(), status::no_content);
  service_.clock().advance(5min);
  EXPECT_EQ(read(asha_, id).result(), status::no_content);
  EXPECT_EQ(page(asha_).at("items").at(0).at("readAtUtc"), "2026-12-14T09:05:00.000Z");
}

TEST_F(NotificationsTest, EachUsersNotificationsAreTheirsAlone) {
  const auto id = leave_for("asha@example.org", "Private").at("id").get<std::string>();
  const auto stranger = service_.guest();
  EXPECT_EQ(page(stranger).at("totalCount"), 0);
  // Another user's notification gets the same status as an ID that does not exist, as the next
  // line shows.
  expect_problem(read(stranger, id), status::not_found);
  expect_problem(read(asha_, "no-such-notification"), status::not_found);
  EXPECT_EQ(page(asha_).at("items").at(0).at("readAtUtc"), nullptr) << "still unread";

  const std::vector<std::pair<verb, std::string>> requests{
      {verb::get, "/api/v1/notifications"}, {verb::post, "/api/v1/notifications/" + id + "/read"}};
  for (const auto& [method, target] : requests) {
    SCOPED_TRACE(target);
    // No token is passed, so both routes must refuse before they list or mark anything.
    expect_problem(service_.call(method, target, json::object()), status::unauthorized);
  }
  EXPECT_EQ(page(asha_).at("items").at(0).at("readAtUtc"), nullptr);
}

TEST_F(NotificationsTest, ASignInBesideALiveOneIsReported) {
  // The sign-in made by the fixture had no live one beside it, so it left no notice.
  EXPECT_EQ(page(asha_).at("totalCount"), 0) << "the first sign-in after registering";
  // Moves the clock from 09:00 to 10:30, the time the notice quotes below.
  service_.clock().advance(90min);
  const auto second = service_.sign_in("asha@example.org", "correct horse 1");
  const auto notices = page(second);
  // Stops here if the notice is missing, since the next lines read the first item.
  ASSERT_EQ(notices.at("totalCount"), 1);
  EXPECT_EQ(notices.at("items").at(0).at("title"), "New sign-in to your account");
  EXPECT_EQ(notices.at("items").at(0).at("body"),
            "Your account was signed in on another computer on 2026-12-14 at 10:30 UTC. If this "
            "was not you, change your password now.");

  // A refused sign-in is none.
  expect_problem(service_.call(verb::post, "/api/v1/auth/login",
                               json{{"email", "asha@example.org"}, {"password", "wrong"}}),
                 status::unauthorized);
  EXPECT_EQ(page(second).at("totalCount"), 1);

  // Once both sign-ins have ended, the next is the only one.
  for (const auto& token : {asha_.refresh_token, second.refresh_token}) {
    // Signing out takes the refresh token alone; no access token is sent.
    service_.call(verb::post, "/api/v1/auth/logout", json{{"refreshToken", token}});
  }
  // The one notice left is the earlier one. Had either sign-in still been alive, this one would
  // have raised the count to 2.
  const auto third = service_.sign_in("asha@example.org", "correct horse 1");
  EXPECT_EQ(page(third).at("totalCount"), 1);
  // A sign-in whose refresh token has lapsed is no longer alive.
  service_.clock().advance(std::chrono::days{31});
  // The third sign-in was never signed out, so its lapse alone keeps this one from being reported.
  EXPECT_EQ(page(service_.sign_in("asha@example.org", "correct horse 1")).at("totalCount"), 1);
}

TEST_F(NotificationsTest, AnUpgradedGuestSigningInOnItsOwnComputerIsNotReported) {
  // The guest's sign-in lives on after the upgrade until the application replaces it.
  const auto guest = service_.guest();
  // The upgrade is sent with the guest's own token, so the guest becomes the account and its
  // sign-in stays alive.
  const auto upgraded = service_.call(verb::post, "/api/v1/users/me/upgrade",
                                      json{{"email", "ravi@example.org"},
                                           {"password", "correct horse 1"},
                                           {"displayName", "Ravi"},
                                           {"country", "IN"}},
                                      guest.access_token);
  ASSERT_LT(static_cast<int>(upgraded.result()), 300) << upgraded.body();
  service_.call(verb::get, "/api/v1/auth/verify-email?token=" +
                               TestService::token_of(service_.last_link_to("ravi@example.org")));
  // A refresh of the guest's sign-in keeps it the guest's.
  service_.call(verb::post, "/api/v1/auth/refresh", json{{"refreshToken", guest.refresh_token}});
  // The guest's sign-in is still alive here, yet it must not count as another computer.
  const auto account = service_.sign_in("ravi@example.org", "correct horse 1");
  EXPECT_EQ(page(account).at("totalCount"), 0);
  // Now the password sign-in just above is the live one, so the next is reported and the count
  // goes from 0 to 1.
  EXPECT_EQ(page(service_.sign_in("ravi@example.org", "correct horse 1")).at("totalCount"), 1)
      << "a second password sign-in is reported";
}

TEST_F(NotificationsTest, RemovingAComputerIsReportedToItsOwner) {
  const auto computer = service_.with_device(asha_, "Front desk");
  EXPECT_EQ(service_
                .call(verb::delete_, "/api/v1/devices/" + computer.device_id, std::nullopt,
                      asha_.access_token)
                .result(),
            status::no_content);
  const auto notices = page(asha_);
  ASSERT_EQ(notices.at("totalCount"), 1);
  EXPECT_EQ(notices.at("items").at(0).at("title"), "Computer removed");
  // The notice carries the name and the spaced form of the ID, although the device itself is gone
  // by the time it is read.
  EXPECT_EQ(notices.at("items").at(0).at("body"), "“Front desk” (ID " +
                                                      domain::spaced_public_id(computer.public_id) +
                                                      ") was removed from your account.");
}

TEST_F(NotificationsTest, TheDevelopmentEndpointNamesTheUserByEmailOrId) {
  EXPECT_EQ(leave(json{{"userId", asha_.user_id}, {"title", "By ID"}, {"body", "Text."}}).result(),
            status::created);
  // The address was registered in lower case, so this also checks that case is ignored when the
  // user is looked up.
  EXPECT_EQ(leave(json{{"email", "ASHA@example.org"}, {"title", "By e-mail"}, {"body", "Text."}})
                .result(),
            status::created);
  // The clock has not moved between the two, so the later one must come first even when the
  // creation times are equal.
  EXPECT_EQ(titles(page(asha_)), (std::vector<std::string>{"By e-mail", "By ID"}));

  // A well-formed request for an unknown user is answered with not found; the malformed ones below
  // are bad requests.
  expect_problem(leave(json{{"email", "nobody@example.org"}, {"title", "T"}, {"body", "B"}}),
                 status::not_found);
  expect_problem(leave(json{{"userId", "no-such-user"}, {"title", "T"}, {"body", "B"}}),
                 status::not_found);
  // In order: no user named, no title, a blank title, a title one character too long, an empty
  // body, a body one character too long, and an address that is not a string.
  const std::vector<json> refused{
      json{{"title", "T"}, {"body", "B"}},
      json{{"email", "asha@example.org"}, {"body", "B"}},
      json{{"email", "asha@example.org"}, {"title", "  "}, {"body", "B"}},
      json{{"email", "asha@example.org"}, {"title", std::string(151, 't')}, {"body", "B"}},
      json{{"email", "asha@example.org"}, {"title", "T"}, {"body", ""}},
      json{{"email", "asha@example.org"}, {"title", "T"}, {"body", std::string(2001, 'b')}},
      json{{"email", 7}, {"title", "T"}, {"body", "B"}},
  };
  for (const auto& request : refused) {
    // Prints the request on failure, so that the offending entry can be told from the others.
    SCOPED_TRACE(request.dump());
    expect_problem(leave(request), status::bad_request);
  }
  EXPECT_EQ(page(asha_).at("totalCount"), 2) << "nothing was added";
  // Exactly 150 characters of title and 2000 of body are still accepted, which pins the limits
  // from the other side.
  EXPECT_EQ(leave(json{{"email", "asha@example.org"},
                       {"title", std::string(150, 't')},
                       {"body", std::string(2000, 'b')}})
                .result(),
            status::created);
}

// A plain TEST, because the setting has to be changed while the service is being built and the
// fixture builds its own with the setting untouched.
TEST(NotificationsOutsideDevelopmentTest, NoneCanBeLeftThroughTheApi) {
  TestService service([](Settings& settings) { settings.api.development = false; });
  const auto guest = service.guest();
  // The request names a real user and is otherwise complete, so the refusal cannot come from an
  // unknown user.
  expect_problem(service.call(verb::post, "/api/v1/dev/notifications",
                              json{{"userId", guest.user_id}, {"title", "T"}, {"body", "B"}}),
                 status::not_found);
}

}  // namespace
}  // namespace corvane::service
