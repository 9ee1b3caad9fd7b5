// Sessions: a viewer asks for a device, its owner answers, either side ends it, and deadlines,
// plans and limits end or refuse what they must. Every session is visible to its two users only.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "domain/clock.hpp"
#include "store/advertisements.hpp"
#include "test_service.hpp"

namespace corvane::service {
namespace {

using namespace std::chrono_literals;
using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;
using test_support::expect_problem;
using test_support::json_of;
using test_support::Party;
using test_support::SignedIn;
using test_support::TestService;

// Gives each test a fresh service with two accounts, each with a device: `host_` owns the device
// that is asked for and `viewer_` asks.
class SessionsTest : public ::testing::Test {
 protected:
  // The default argument lets GoogleTest build the fixture without arguments, while a derived
  // fixture can pass its own change to the settings.
  explicit SessionsTest(const std::function<void(Settings&)>& adjust = {}) : service_(adjust) {}

  Party with_device(SignedIn user, std::string_view name) {
    return service_.with_device(std::move(user), name);
  }

  // Merges the ID and the permissions into `extra`, overwriting fields of the same name there. Use
  // `extra` for optional fields such as a wait ticket, and call the service directly for a
  // malformed body.
  test_support::ClientResponse ask(const Party& viewer, std::string_view public_id,
                                   std::string_view permissions = "ScreenView, Mouse",
                                   json extra = json::object(),
                                   const boost::asio::ip::address& from = {}) {
    extra["devicePublicId"] = public_id;
    extra["permissions"] = permissions;
    return service_.call(verb::post, "/api/v1/sessions", extra, viewer.user.access_token, from);
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. If the request
  // was refused, `at` throws for the missing id and the test fails there.
  std::string request_session(const Party& viewer, const Party& host) {
    const auto response = ask(viewer, host.public_id);
    EXPECT_EQ(response.result(), status::created) << response.body();
    return json_of(response).at("id");
  }
  // `action` is appended to the path as it stands, so it brings its own slash and may carry a
  // query, as in "/end?reason=connection_failed"; an empty one addresses the session itself. Pass
  // `std::nullopt` to send no body.
  test_support::ClientResponse act(verb method, const std::string& session_id,
                                   std::string_view action, const Party& who,
                                   std::optional<json> body = json::object()) {
    return service_.call(method, "/api/v1/sessions/" + session_id + std::string(action), body,
                         who.user.access_token);
  }
  json session(const std::string& id, const Party& who) {
    const auto response = act(verb::get, id, "", who, std::nullopt);
    EXPECT_EQ(response.result(), status::ok) << response.body();
    return json_of(response);
  }
  // Moves the clock and lets the service end whatever came due.
  void pass(std::chrono::milliseconds time) {
    // Both steps are needed: moving the clock makes a deadline pass, but the ending is written by
    // the upkeep. A test that wants the moment between the two moves the clock by itself.
    service_.clock().advance(time);
    service_.server().run_upkeep();
  }

  // Must stay declared before the two parties: members are initialised in this order, and both
  // parties are created by calling the service.
  TestService service_;
  Party host_ = with_device(service_.account("host@example.com"), "Front desk");
  Party viewer_ = with_device(service_.account("viewer@example.com"), "Laptop");
};

TEST_F(SessionsTest, ARequestWaitsForTheOwnerAndNamesTheViewer) {
  const auto response = ask(viewer_, host_.public_id);
  ASSERT_EQ(response.result(), status::created) << response.body();
  const auto created = json_of(response);
  EXPECT_EQ(created.at("status"), "Pending");
  // Null rather than absent until the session has an ending, as are the start and the latest end
  // below until it has those.
  EXPECT_EQ(created.at("endReason"), nullptr);
  EXPECT_EQ(created.at("requested"), "ScreenView, Mouse");
  EXPECT_EQ(created.at("granted"), "None");
  EXPECT_EQ(created.at("createdAtUtc"), "2026-12-14T09:00:00.000Z");
  EXPECT_EQ(created.at("startedAtUtc"), nullptr);
  EXPECT_EQ(created.at("mustEndAtUtc"), nullptr);
  EXPECT_EQ(created.at("devicePublicId"), host_.public_id);
  EXPECT_EQ(created.at("viewerUserId"), viewer_.user.user_id);
  EXPECT_EQ(created.at("viewerPublicId"), viewer_.public_id);
  EXPECT_EQ(created.at("viewerDeviceName"), "Laptop");
  EXPECT_EQ(created.at("displayName"), "Asha Rao");
  EXPECT_EQ(created.at("email"), "viewer@example.com");
  EXPECT_EQ(created.at("isGuest"), false);

  const auto id = created.at("id").get<std::string>();
  // Both sides read exactly what the request returned, down to the viewer's name and e-mail, so
  // the owner can see who is asking.
  EXPECT_EQ(session(id, host_), created);
  EXPECT_EQ(session(id, viewer_), created);
  EXPECT_EQ(json_of(service_.call(verb::get, "/api/v1/sessions/incoming", std::nullopt,
                                  host_.user.access_token)),
            json::array({created}));
  // The list holds requests made to the caller's own devices, so the viewer's own request is not
  // in it.
  EXPECT_EQ(json_of(service_.call(verb::get, "/api/v1/sessions/incoming", std::nullopt,
                                  viewer_.user.access_token)),
            json::array());
}

TEST_F(SessionsTest, ASessionIsHiddenFromEveryoneElse) {
  const auto id = request_session(viewer_, host_);
  const auto stranger = with_device(service_.guest(), "Elsewhere");
  const std::vector<std::pair<verb, std::string_view>> actions{
      {verb::get, ""},      {verb::post, "/approve"},    {verb::post, "/reject"},
      {verb::post, "/end"}, {verb::put, "/permissions"}, {verb::post, "/block"}};
  for (const auto& [method, action] : actions) {
    // The body would be valid for approving and for changing permissions, so the refusal comes
    // from who is asking. The answer is 404, the same as for an id that does not exist below, and
    // not the 403 a participant gets for the other side's actions, so a stranger cannot learn that
    // the session exists.
    expect_problem(act(method, id, action, stranger, json{{"permissions", "ScreenView"}}),
                   status::not_found);
  }
  expect_problem(act(verb::get, "no-such-session", "", host_, std::nullopt), status::not_found);
  EXPECT_EQ(session(id, host_).at("status"), "Pending") << "nothing was changed";
}

TEST_F(SessionsTest, BadRequestsAreRefusedAndChangeNothing) {
  struct Case {
    json body;
    status expected;
  };
  // Each body has one defect: no device ID, eight digits instead of nine, an ID typed with spaces,
  // an unknown permission, no permission granted by name, the permissions left out, and a ticket
  // that is a number instead of a string.
  const std::vector<Case> cases{
      {json{{"permissions", "ScreenView"}}, status::bad_request},
      {json{{"devicePublicId", "12345678"}, {"permissions", "ScreenView"}}, status::bad_request},
      {json{{"devicePublicId", "123 456 789"}, {"permissions", "ScreenView"}}, status::bad_request},
      {json{{"devicePublicId", host_.public_id}, {"permissions", "Screen"}}, status::bad_request},
      {json{{"devicePublicId", host_.public_id}, {"permissions", "None"}}, status::bad_request},
      {json{{"devicePublicId", host_.public_id}}, status::bad_request},
      {json{
           {"devicePublicId", host_.public_id}, {"permissions", "ScreenView"}, {"waitTicketId", 7}},
       status::bad_request},
  };
  for (const auto& item : cases) {
    expect_problem(
        service_.call(verb::post, "/api/v1/sessions", item.body, viewer_.user.access_token),
        item.expected);
  }
  // A valid body without an access token, so the token is the one thing missing.
  expect_problem(
      service_.call(verb::post, "/api/v1/sessions",
                    json{{"devicePublicId", host_.public_id}, {"permissions", "ScreenView"}}),
      status::unauthorized);
  // None of the refused requests has reached the owner's list.
  EXPECT_EQ(json_of(service_.call(verb::get, "/api/v1/sessions/incoming", std::nullopt,
                                  host_.user.access_token)),
            json::array());
}

TEST_F(SessionsTest, AnUnknownIdIsNamedInTheAnswer) {
  // Takes the second number if the host's device happens to have the first.
  const auto unknown = host_.public_id == "100000001" ? "100000002" : "100000001";
  const auto response = ask(viewer_, unknown);
  expect_problem(response, status::not_found);
  // Groups the nine digits in threes as the message does. The second position counts the space
  // already put in: "100000001" becomes "100 000001" and then "100 000 001".
  EXPECT_EQ(json_of(response).at("title"), "No computer has the ID " +
                                               std::string(unknown).insert(3, " ").insert(7, " ") +
                                               ". Check the number and try again.");
}

TEST_F(SessionsTest, OnlyTheOwnerAnswersAndGrantsNoMoreThanAskedAndTheScreen) {
  const auto id = request_session(viewer_, host_);
  // The viewer may see the session, so the answer is 403 and not 404.
  expect_problem(act(verb::post, id, "/approve", viewer_, json{{"permissions", "ScreenView"}}),
                 status::forbidden);
  // Fails both rules at once: Keyboard was not among the permissions asked for, and a grant must
  // include ScreenView.
  expect_problem(act(verb::post, id, "/approve", host_, json{{"permissions", "Keyboard"}}),
                 status::bad_request);
  expect_problem(act(verb::post, id, "/approve", host_, json::object()), status::bad_request);
  EXPECT_EQ(session(id, viewer_).at("status"), "Pending");

  // Sets the start apart from the creation at 09:00:00, so `startedAtUtc` is shown to be the time
  // of the approval.
  pass(5s);
  const auto approved = act(verb::post, id, "/approve", host_, json{{"permissions", "ScreenView"}});
  ASSERT_EQ(approved.result(), status::ok) << approved.body();
  EXPECT_EQ(json_of(approved).at("status"), "Active");
  EXPECT_EQ(json_of(approved).at("granted"), "ScreenView");
  EXPECT_EQ(json_of(approved).at("startedAtUtc"), "2026-12-14T09:00:05.000Z");
  EXPECT_EQ(json_of(approved).at("mustEndAtUtc"), nullptr) << "accounts have no time limit";
  // An answer can be given once. A running session can be neither approved again nor rejected; it
  // has to be ended.
  expect_problem(act(verb::post, id, "/approve", host_, json{{"permissions", "ScreenView"}}),
                 status::conflict);
  expect_problem(act(verb::post, id, "/reject", host_), status::conflict);

  // The owner may widen a running grant up to what was asked for. The names are accepted in any
  // order and come back in a fixed one, as the next check shows.
  EXPECT_EQ(act(verb::put, id, "/permissions", host_, json{{"permissions", "Mouse, ScreenView"}})
                .result(),
            status::no_content);
  EXPECT_EQ(session(id, viewer_).at("granted"), "ScreenView, Mouse");
  expect_problem(act(verb::put, id, "/permissions", host_, json{{"permissions", "Clipboard"}}),
                 status::bad_request);
  // The viewer cannot change the grant, not even to something that was asked for.
  expect_problem(act(verb::put, id, "/permissions", viewer_, json{{"permissions", "Mouse"}}),
                 status::forbidden);
  // Unchanged, so both refused updates left the earlier grant in place.
  EXPECT_EQ(session(id, viewer_).at("granted"), "ScreenView, Mouse");
}

TEST_F(SessionsTest, EitherSideEndsASessionWithItsReason) {
  // `approve` tells whether the session is running before `action` is sent, and `by_host` which
  // side sends it. The last two are what the session must show afterwards.
  struct Case {
    std::string_view name;
    bool approve;
    std::string_view action;
    bool by_host;
    std::string_view status;
    std::string_view reason;
  };
  // The owner's and the viewer's "/end" differ in the reason, which follows from who calls; the
  // query replaces it when the link failed. Giving up on a request still waiting ends it as Ended,
  // while the owner's "/reject" makes it Rejected.
  const std::vector<Case> cases{
      {"the owner declines", false, "/reject", true, "Rejected", "rejected_by_owner"},
      {"the viewer gives up waiting", false, "/end", false, "Ended", "ended_by_viewer"},
      {"the owner ends", true, "/end", true, "Ended", "ended_by_owner"},
      {"the viewer ends", true, "/end", false, "Ended", "ended_by_viewer"},
      {"the link failed", true, "/end?reason=connection_failed", false, "Ended",
       "connection_failed"},
  };
  for (const auto& item : cases) {
    const auto id = request_session(viewer_, host_);
    if (item.approve) {
      ASSERT_EQ(
          act(verb::post, id, "/approve", host_, json{{"permissions", "ScreenView"}}).result(),
          status::ok);
    }
    pass(1s);
    const auto& who = item.by_host ? host_ : viewer_;
    EXPECT_EQ(act(verb::post, id, item.action, who).result(), status::no_content) << item.name;
    // Kept whole, to be compared after the second ending below.
    const auto ended = session(id, host_);
    EXPECT_EQ(ended.at("status"), item.status) << item.name;
    EXPECT_EQ(ended.at("endReason"), item.reason) << item.name;
    EXPECT_NE(ended.at("endedAtUtc"), nullptr) << item.name;
    // Ending again changes nothing.
    pass(1s);
    // The viewer ends it a second later, even where the owner had ended it. The call succeeds, but
    // the first status, reason and time stand, so a client may repeat it without harm.
    EXPECT_EQ(act(verb::post, id, "/end", viewer_).result(), status::no_content) << item.name;
    EXPECT_EQ(session(id, host_), ended) << item.name;
  }
  const auto id = request_session(viewer_, host_);
  // A reason outside the known ones is refused, and the request goes on waiting.
  expect_problem(act(verb::post, id, "/end?reason=bored", viewer_), status::bad_request);
  EXPECT_EQ(session(id, viewer_).at("status"), "Pending");
}

TEST_F(SessionsTest, ANewerRequestSupersedesTheOpenSessionOfTheDevice) {
  const auto first = request_session(viewer_, host_);
  ASSERT_EQ(act(verb::post, first, "/approve", host_, json{{"permissions", "ScreenView"}}).result(),
            status::ok);
  const auto other = with_device(service_.account("other@example.com"), "Tablet");
  // A device has one open session at a time. Asking is enough to end the running one, before the
  // owner has answered the new request.
  const auto second = request_session(other, host_);
  EXPECT_EQ(session(first, viewer_).at("status"), "Ended");
  EXPECT_EQ(session(first, viewer_).at("endReason"), "superseded");
  EXPECT_EQ(session(second, other).at("status"), "Pending");
}

TEST_F(SessionsTest, BlockingEndsTheSessionAndRefusesTheViewersRequests) {
  const auto id = request_session(viewer_, host_);
  // Blocking is for the owner; the viewer gets 403 although the session is visible to them.
  expect_problem(act(verb::post, id, "/block", viewer_), status::forbidden);
  // The request was still waiting, so blocking also answers it, with the same status and reason as
  // a rejection.
  EXPECT_EQ(act(verb::post, id, "/block", host_).result(), status::no_content);
  EXPECT_EQ(session(id, viewer_).at("status"), "Rejected");
  EXPECT_EQ(session(id, viewer_).at("endReason"), "rejected_by_owner");
  expect_problem(ask(viewer_, host_.public_id), status::forbidden);
  // Blocking again keeps the one block.
  EXPECT_EQ(act(verb::post, id, "/block", host_).result(), status::no_content);
  // Others still reach the device.
  request_session(with_device(service_.guest(), "Kiosk"), host_);
}

TEST_F(SessionsTest, AnUnansweredRequestExpiresAfterTwoMinutes) {
  const auto id = request_session(viewer_, host_);
  // One second before the deadline the upkeep runs and must leave the request alone.
  pass(119s);
  EXPECT_EQ(session(id, viewer_).at("status"), "Pending");
  // Moves the clock without the upkeep, unlike `pass`, to reach the moment when the deadline has
  // passed but the session is still stored as waiting.
  service_.clock().advance(1s);
  // The deadline holds even before the service has written the ending.
  expect_problem(act(verb::post, id, "/approve", host_, json{{"permissions", "ScreenView"}}),
                 status::conflict);
  // The owner's list leaves it out as well, so nobody is offered a request that can no longer be
  // approved.
  EXPECT_EQ(json_of(service_.call(verb::get, "/api/v1/sessions/incoming", std::nullopt,
                                  host_.user.access_token)),
            json::array());
  service_.server().run_upkeep();
  const auto expired = session(id, viewer_);
  EXPECT_EQ(expired.at("status"), "Expired");
  EXPECT_EQ(expired.at("endReason"), "request_timeout");
  // Exactly two minutes after the creation at 09:00:00, the time at which the upkeep ran.
  EXPECT_EQ(expired.at("endedAtUtc"), "2026-12-14T09:02:00.000Z");
}

// Needs two deadlines of different kinds: a request nobody answers, due after two minutes, and a
// guest's running session, due when the ten minutes of the day are used.
TEST_F(SessionsTest, DeadlinesOutliveARestartAndNothingEndsTwice) {
  const auto waiting = request_session(viewer_, host_);
  const auto guest = with_device(service_.guest(), "Kiosk");
  const auto other = with_device(service_.account("other@example.com"), "Second desk");
  const auto running = request_session(guest, other);
  ASSERT_EQ(
      act(verb::post, running, "/approve", other, json{{"permissions", "ScreenView"}}).result(),
      status::ok);
  // Both sessions are open at this point, so their deadlines must survive outside the running
  // server to be met afterwards.
  service_.restart();
  pass(10min);
  EXPECT_EQ(session(waiting, viewer_).at("endReason"), "request_timeout");
  // The ending carries the time of the upkeep that wrote it, 09:10, and not 09:02 when the request
  // came due.
  EXPECT_EQ(session(waiting, viewer_).at("endedAtUtc"), "2026-12-14T09:10:00.000Z");
  EXPECT_EQ(session(running, guest).at("endReason"), "usage_limit_reached");
  service_.restart();
  // Another restart and upkeep a second later would move the times to 09:10:01 if a finished
  // session were ended again.
  pass(1s);
  EXPECT_EQ(session(waiting, viewer_).at("endedAtUtc"), "2026-12-14T09:10:00.000Z");
  EXPECT_EQ(session(running, guest).at("endedAtUtc"), "2026-12-14T09:10:00.000Z");
}

TEST_F(SessionsTest, RemovingADeviceEndsItsSessions) {
  const auto id = request_session(viewer_, host_);
  ASSERT_EQ(act(verb::post, id, "/approve", host_, json{{"permissions", "ScreenView"}}).result(),
            status::ok);
  ASSERT_EQ(service_
                .call(verb::delete_, "/api/v1/devices/" + host_.device_id, std::nullopt,
                      host_.user.access_token)
                .result(),
            status::no_content);
  // The session outlives the device, and the viewer can still read why it ended.
  EXPECT_EQ(session(id, viewer_).at("status"), "Ended");
  EXPECT_EQ(session(id, viewer_).at("endReason"), "device_removed");
  // A removed device's ID is answered like one that no computer has.
  expect_problem(ask(viewer_, host_.public_id), status::not_found);
}

TEST_F(SessionsTest, ListsShowBothDirectionsAndTheRecentDevices) {
  const auto outgoing = request_session(viewer_, host_);
  ASSERT_EQ(
      act(verb::post, outgoing, "/approve", host_, json{{"permissions", "ScreenView"}}).result(),
      status::ok);
  // Gives the two sessions different creation times, so that "newest first" has one right order.
  pass(1s);
  const auto helper = with_device(service_.account("helper@example.com"), "Help desk");
  const auto incoming = request_session(helper, viewer_);

  const auto page = json_of(service_.call(verb::get, "/api/v1/sessions?pageSize=5", std::nullopt,
                                          viewer_.user.access_token));
  EXPECT_EQ(page.at("totalCount"), 2);
  EXPECT_EQ(page.at("pageSize"), 5);
  ASSERT_EQ(page.at("items").size(), 2U);
  EXPECT_EQ(page.at("items")[0].at("id"), incoming) << "newest first";
  EXPECT_EQ(page.at("items")[1].at("id"), outgoing);
  // With one session to a page, the second page must hold the older one.
  const auto second_page = json_of(service_.call(verb::get, "/api/v1/sessions?page=2&pageSize=1",
                                                 std::nullopt, viewer_.user.access_token));
  EXPECT_EQ(second_page.at("items").at(0).at("id"), outgoing);
  // Too large a page is refused and not silently cut down.
  expect_problem(service_.call(verb::get, "/api/v1/sessions?pageSize=500", std::nullopt,
                               viewer_.user.access_token),
                 status::bad_request);

  // Lists the device this account connected to and not the session its own device received. The
  // time is that of the approved session, before the clock moved on by a second.
  EXPECT_EQ(json_of(service_.call(verb::get, "/api/v1/sessions/recent-devices", std::nullopt,
                                  viewer_.user.access_token)),
            json::array({json{{"publicId", host_.public_id},
                              {"name", "Front desk"},
                              {"lastAtUtc", "2026-12-14T09:00:00.000Z"}}}));
  EXPECT_EQ(json_of(service_.call(verb::get, "/api/v1/sessions/recent-devices", std::nullopt,
                                  helper.user.access_token)),
            json::array())
      << "a request never answered is no connection";
}

TEST_F(SessionsTest, AnEnrolledAccountStartsAtOnceWithinWhatItAsks) {
  // Runs an operator's command and returns its exit code, its output and its error output, in that
  // order.
  const auto run = [this](std::vector<std::string_view> arguments) {
    return service_.operate(std::move(arguments));
  };
  // The confirmation repeats the e-mail address as typed, while the list below shows it in lower
  // case, so an enrolment does not depend on how the address was written.
  EXPECT_EQ(run({"enrol", host_.public_id, "Viewer@Example.com", "ScreenView, Mouse, Keyboard"}),
            std::tuple(0,
                       "Enrolled Viewer@Example.com on device " + host_.public_id +
                           " with ScreenView, Mouse, Keyboard.\n",
                       std::string()));
  EXPECT_EQ(run({"enrolments"}),
            std::tuple(0, host_.public_id + "  viewer@example.com  ScreenView, Mouse, Keyboard\n",
                       std::string()));

  // What is asked and what is enrolled differ on purpose. FileTransfer is dropped as it was not
  // enrolled, Keyboard as it was not asked for, and ScreenView is granted without being asked for,
  // which leaves "ScreenView, Mouse".
  const auto response = ask(viewer_, host_.public_id, "Mouse, FileTransfer");
  ASSERT_EQ(response.result(), status::created) << response.body();
  const auto started = json_of(response);
  EXPECT_EQ(started.at("status"), "Active");
  EXPECT_EQ(started.at("granted"), "ScreenView, Mouse");
  EXPECT_EQ(started.at("startedAtUtc"), "2026-12-14T09:00:00.000Z");
  // The session started without the owner, so there is nothing for the owner to answer.
  EXPECT_EQ(json_of(service_.call(verb::get, "/api/v1/sessions/incoming", std::nullopt,
                                  host_.user.access_token)),
            json::array());

  EXPECT_EQ(std::get<0>(run({"unenrol", host_.public_id, "viewer@example.com"})), 0);
  // Without the enrolment the same viewer has to wait for the owner again.
  EXPECT_EQ(json_of(ask(viewer_, host_.public_id)).at("status"), "Pending");
  // Removing an enrolment that is gone fails with exit code 1 and writes to the error output
  // alone.
  EXPECT_EQ(run({"unenrol", host_.public_id, "viewer@example.com"}),
            std::tuple(1, std::string(),
                       "corvane-service: viewer@example.com is not enrolled on device " +
                           host_.public_id + "\n"));
  EXPECT_EQ(std::get<2>(run({"enrol", "999999999", "viewer@example.com", "ScreenView"})),
            "corvane-service: no device has the ID '999999999'\n");
  EXPECT_EQ(std::get<2>(run({"enrol", host_.public_id, "nobody@example.com", "ScreenView"})),
            "corvane-service: no account has the e-mail address 'nobody@example.com'\n");
  EXPECT_EQ(std::get<2>(run({"enrol", host_.public_id, "viewer@example.com", "None"})),
            "corvane-service: PERMISSIONS: an enrolment grants at least one permission\n");
}

TEST_F(SessionsTest, AGuestHasOneComputerAndTenMinutesADay) {
  const auto guest = with_device(service_.guest(), "Kiosk");
  const auto id = request_session(guest, host_);
  // The guest has already asked for the host's device, and that is the one computer allowed, so
  // the order of the two requests matters here.
  expect_problem(ask(guest, viewer_.public_id), status::forbidden, "account_required");
  const auto approved =
      json_of(act(verb::post, id, "/approve", host_, json{{"permissions", "ScreenView"}}));
  EXPECT_EQ(approved.at("mustEndAtUtc"), "2026-12-14T09:10:00.000Z");
  // Uses four of the ten minutes.
  pass(4min);
  EXPECT_EQ(act(verb::post, id, "/end", guest).result(), status::no_content);
  // The same computer again, with the six minutes left.
  const auto again = request_session(guest, host_);
  // Waiting for the owner costs no time: approved at 09:05 with six minutes left, the session may
  // run until 09:11. Were the minute charged, it would have to end at 09:10.
  pass(1min);
  EXPECT_EQ(json_of(act(verb::post, again, "/approve", host_, json{{"permissions", "ScreenView"}}))
                .at("mustEndAtUtc"),
            "2026-12-14T09:11:00.000Z");
  // Reaches 09:11, the very moment of the deadline, which already ends the session.
  pass(6min);
  EXPECT_EQ(session(again, guest).at("status"), "Ended");
  EXPECT_EQ(session(again, guest).at("endReason"), "usage_limit_reached");
  // The day's time is used: the next connection waits.
  expect_problem(ask(guest, host_.public_id), status::too_many_requests, "wait_required");
}

// With no daily time at all, an account's very first request has to wait, so the tests need not
// use the time up first.
class WaitingSessionsTest : public SessionsTest {
 protected:
  WaitingSessionsTest()
      : SessionsTest(
            [](Settings& settings) { settings.api.sessions.plans.account_daily_time = 0min; }) {}
};

TEST_F(WaitingSessionsTest, AWaitTicketOpensOneConnectionAfterItsWait) {
  const auto refused = ask(viewer_, host_.public_id);
  expect_problem(refused, status::too_many_requests, "wait_required");
  // The header and `waitSeconds` give the same wait, and the ticket marks when it began.
  EXPECT_EQ(refused[boost::beast::http::field::retry_after], "30");
  const auto ticket = json_of(refused).at("waitTicketId").get<std::string>();
  EXPECT_EQ(json_of(refused).at("waitSeconds"), 30);

  // Twenty of the thirty seconds have passed. Asking early neither restarts the wait nor spends
  // the ticket, so ten are left.
  pass(20s);
  const auto early = ask(viewer_, host_.public_id, "ScreenView", json{{"waitTicketId", ticket}});
  expect_problem(early, status::too_many_requests, "wait_required");
  EXPECT_EQ(json_of(early).at("waitTicketId"), ticket) << "the same ticket, still being served";
  EXPECT_EQ(json_of(early).at("waitSeconds"), 10);

  const auto other = with_device(service_.account("other@example.com"), "Tablet");
  pass(10s);
  // The wait is over by now, so the refusal is due to the ticket belonging to another account. It
  // does not spend the ticket either, as the owner of it succeeds next.
  expect_problem(ask(other, host_.public_id, "ScreenView", json{{"waitTicketId", ticket}}),
                 status::too_many_requests, "wait_required");
  EXPECT_EQ(ask(viewer_, host_.public_id, "ScreenView", json{{"waitTicketId", ticket}}).result(),
            status::created);
  // The ticket was spent on the connection above, so the account starts a new wait with a new
  // ticket.
  const auto reused = ask(viewer_, host_.public_id, "ScreenView", json{{"waitTicketId", ticket}});
  expect_problem(reused, status::too_many_requests, "wait_required");
  EXPECT_NE(json_of(reused).at("waitTicketId"), ticket) << "a ticket serves once";
}

TEST_F(SessionsTest, GuestsWatchAnAdvertisementBeforeEachConnection) {
  const auto guest = with_device(service_.guest(), "Kiosk");
  const auto at = domain::unix_milliseconds(service_.clock().now());
  // Writes straight to the store, so that one viewing can be marked complete without the
  // advertisement's fifteen seconds passing. Guests in the other tests need no viewing because no
  // advertisement exists there.
  service_.server().store().write([&](store::Connection& connection) {
    store::advertisements::insert(connection, {.id = "house",
                                               .title = "Corvane for teams",
                                               .body = "Help every desk.",
                                               .seconds = 15,
                                               .created_at = at});
    store::advertisements::insert_impression(connection, "watched", guest.user.user_id, "house",
                                             at);
    store::advertisements::complete_impression(connection, "watched", guest.user.user_id, at);
    // Begun but not completed, so it must not open a connection.
    store::advertisements::insert_impression(connection, "unfinished", guest.user.user_id, "house",
                                             at);
  });
  expect_problem(ask(guest, host_.public_id), status::forbidden, "ad_required");
  expect_problem(ask(guest, host_.public_id, "ScreenView", json{{"adImpressionId", "unfinished"}}),
                 status::forbidden, "ad_required");
  EXPECT_EQ(ask(guest, host_.public_id, "ScreenView", json{{"adImpressionId", "watched"}}).result(),
            status::created);
  // The viewing was spent on the connection just made; each connection needs one of its own.
  expect_problem(ask(guest, host_.public_id, "ScreenView", json{{"adImpressionId", "watched"}}),
                 status::forbidden, "ad_required");
  EXPECT_EQ(ask(viewer_, host_.public_id).result(), status::created) << "accounts see none";
}

TEST_F(SessionsTest, TryingUnknownIdsIsLimited) {
  // Ten misses are still answered as unknown IDs and use up the viewer's allowance.
  for (int attempt = 0; attempt < 10; ++attempt) {
    expect_problem(ask(viewer_, "100000000"), status::not_found);
  }
  // This ID exists, yet it is refused like any other. If it were let through, trying on during the
  // wait could still find a real device.
  const auto refused = ask(viewer_, host_.public_id);
  expect_problem(refused, status::too_many_requests);
  EXPECT_EQ(json_of(refused).at("title"),
            "Too many IDs were tried that belong to no computer. Try again in 60 seconds.");
  EXPECT_EQ(refused[boost::beast::http::field::retry_after], "60");
  // After the announced sixty seconds the same request goes through.
  pass(1min);
  EXPECT_EQ(ask(viewer_, host_.public_id).result(), status::created);
}

TEST_F(SessionsTest, UnknownIdsAreCountedPerAddressToo) {
  // Three viewers on one address use up its thirty tries; a fourth there is refused at once,
  // while everyone on other addresses goes on asking.
  const auto crowded = boost::asio::ip::make_address("127.0.0.2");
  for (int viewer = 0; viewer < 3; ++viewer) {
    // A new guest each time, so that none makes more than the ten misses it has by itself. The
    // device fields stay empty because `ask` uses just the viewer's access token.
    const Party guest{service_.guest(), "", ""};
    for (int attempt = 0; attempt < 10; ++attempt) {
      expect_problem(ask(guest, "100000000", "ScreenView", json::object(), crowded),
                     status::not_found);
    }
  }
  const Party newcomer{service_.guest(), "", ""};
  // This guest has missed nothing yet, so the refusal comes from the thirty misses of the address.
  expect_problem(ask(newcomer, host_.public_id, "ScreenView", json::object(), crowded),
                 status::too_many_requests);
  // The same guest is let through from another address, so the refusal was not held against the
  // guest.
  EXPECT_EQ(ask(newcomer, host_.public_id, "ScreenView", json::object(),
                boost::asio::ip::make_address("127.0.0.3"))
                .result(),
            status::created);
  EXPECT_EQ(ask(viewer_, host_.public_id).result(), status::created);
}

}  // namespace
}  // namespace corvane::service
