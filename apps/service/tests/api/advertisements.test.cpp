// Advertisements: guests see a banner and watch breaks, each of which opens one connection once
// its seconds have passed; the operator's command line and the development endpoints add and
// remove advertisements under one set of rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "test_service.hpp"

namespace corvane::service {
namespace {

using namespace std::chrono_literals;
using boost::beast::http::field;
using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;
using test_support::expect_problem;
using test_support::json_of;
using test_support::SignedIn;
using test_support::TestService;

using Outcome = TestService::Outcome;

// What `advertisements` prints after the ID for the entry made by `advertise_teams`. The two must
// be changed together.
const std::string teams_line = "  15 s  Corvane for teams  https://example.com/teams\n";

class AdvertisementsTest : public ::testing::Test {
 protected:
  // The hook lets a derived fixture change the settings before its service starts. The default
  // argument also gives the class the default constructor that `TEST_F` needs.
  explicit AdvertisementsTest(const std::function<void(Settings&)>& adjust = {})
      : service_(adjust) {}

  // Gives the exit status, the normal output and the error output, in that order. The arguments
  // are views, so their text must live until the call returns.
  Outcome run(std::vector<std::string_view> arguments) {
    return service_.operate(std::move(arguments));
  }
  // Adds an advertisement with the command line and answers its ID.
  std::string advertise(std::vector<std::string_view> operands) {
    // Callers pass only the operands; the command's name is put in front of them here.
    operands.insert(operands.begin(), "advertise");
    const auto [status, out, error] = run(operands);
    EXPECT_EQ(status, 0) << error;
    EXPECT_TRUE(out.ends_with('\n'));
    // The command prints the new ID on a line of its own, and the ID is returned without the line
    // break.
    return out.substr(0, out.find('\n'));
  }
  std::string advertise_teams() {
    return advertise({"Corvane for teams", "Help every desk.", "15", "https://example.com/teams"});
  }
  std::string listed() { return std::get<1>(run({"advertisements"})); }

  test_support::ClientResponse banner(const SignedIn& user) {
    return service_.call(verb::get, "/api/v1/advertisements/banner", std::nullopt,
                         user.access_token);
  }
  test_support::ClientResponse next(const SignedIn& user) {
    return service_.call(verb::get, "/api/v1/advertisements/next", std::nullopt, user.access_token);
  }
  // Each call starts a new break, so tests must keep the ID they mean to complete and not ask for
  // it again.
  std::string impression_for(const SignedIn& user) {
    const auto response = next(user);
    EXPECT_EQ(response.result(), status::ok) << response.body();
    return json_of(response).at("impressionId");
  }
  test_support::ClientResponse complete(const SignedIn& user, std::string_view impression) {
    return service_.call(
        verb::post, "/api/v1/advertisements/impressions/" + std::string(impression) + "/complete",
        json::object(), user.access_token);
  }
  // Sends no access token: the development endpoints work without a sign-in.
  test_support::ClientResponse add_through_api(const json& advertisement) {
    return service_.call(verb::post, "/api/v1/dev/advertisements", advertisement);
  }

  TestService service_;
};

TEST_F(AdvertisementsTest, TheBannerIsForGuestsWhileThereIsOne) {
  const auto guest = service_.guest();
  const auto account = service_.account("asha@example.org");
  const auto none = banner(guest);
  // Having no banner is a normal, empty answer, whereas asking for a break in the same state is an
  // error.
  EXPECT_EQ(none.result(), status::no_content);
  EXPECT_EQ(none.body(), "");

  advertise({"Corvane for teams", "Help every desk.", "15", "http://example.com/teams"});
  EXPECT_EQ(json_of(banner(guest)), (json{{"title", "Corvane for teams"},
                                          {"body", "Help every desk."},
                                          {"linkUrl", "http://example.com/teams"}}))
      << "the link exactly as given";
  // There is an advertisement now, so the account gets none because it is not a guest.
  EXPECT_EQ(banner(account).result(), status::no_content);

  // With two, each banner is one of them, drawn afresh each time.
  advertise({"Remote help", "Reach any desk.", "10"});
  std::set<std::string> seen;
  // Stops as soon as both were seen. If both are equally likely, 64 draws that all agree have a
  // chance of 2 in 2^64, so the test does not fail by bad luck in practice.
  for (int draw = 0; draw < 64 && seen.size() < 2; ++draw) {
    const auto shown = json_of(banner(guest));
    seen.insert(shown.at("title").get<std::string>());
    if (shown.at("title") == "Remote help") {
      // This one was added without a link, which the API reports as null and not as an empty
      // string.
      EXPECT_EQ(shown.at("linkUrl"), nullptr);
    }
  }
  EXPECT_EQ(seen, (std::set<std::string>{"Corvane for teams", "Remote help"}));
}

TEST_F(AdvertisementsTest, EveryRequestNeedsASignIn) {
  // Needed for the last request, whose path contains a real impression. With a made-up one, a
  // refusal could not be put down to the missing sign-in.
  advertise_teams();
  for (const auto& [method, target] : std::vector<std::pair<verb, std::string>>{
           {verb::get, "/api/v1/advertisements/banner"},
           {verb::get, "/api/v1/advertisements/next"},
           {verb::post, "/api/v1/advertisements/impressions/" + impression_for(service_.guest()) +
                            "/complete"}}) {
    SCOPED_TRACE(target);
    // No token is passed; everything else about the requests is in order.
    expect_problem(service_.call(method, target, json::object()), status::unauthorized);
  }
}

TEST_F(AdvertisementsTest, WithoutAdvertisementsThereIsNoBreak) {
  const auto refused = next(service_.guest());
  expect_problem(refused, status::not_found);
  EXPECT_EQ(json_of(refused).at("title"), "There is no advertisement to show.");
}

TEST_F(AdvertisementsTest, ABreakCompletesOnceItsSecondsHavePassed) {
  // Operands go by position, so the empty fourth one holds the link's place and lets the image be
  // the fifth.
  advertise({"Corvane for teams", "Help every desk.", "15", "", "https://example.com/teams.png"});
  const auto guest = service_.guest();
  const auto stranger = service_.guest();
  const auto response = next(guest);
  ASSERT_EQ(response.result(), status::ok) << response.body();
  const auto handed = json_of(response);
  const auto impression = handed.at("impressionId").get<std::string>();
  // Compared as a whole, so a break gives no link and no field beyond these five.
  EXPECT_EQ(handed, (json{{"impressionId", impression},
                          {"seconds", 15},
                          {"title", "Corvane for teams"},
                          {"body", "Help every desk."},
                          {"imageUrl", "https://example.com/teams.png"}}));
  // The new break does not replace the earlier one, which is still completed further down.
  EXPECT_NE(impression_for(guest), impression) << "each break is a new impression";

  const auto at_once = complete(guest, impression);
  expect_problem(at_once, status::conflict);
  // Nothing has passed yet, so the wait is the full 15 seconds.
  EXPECT_EQ(at_once[field::retry_after], "15");
  service_.clock().advance(14s);
  const auto early = complete(guest, impression);
  expect_problem(early, status::conflict);
  // After 14 of 15 seconds one is left, which also checks the singular wording.
  EXPECT_EQ(json_of(early).at("title"), "The advertisement has not ended yet: 1 second left.");
  EXPECT_EQ(early[field::retry_after], "1");

  service_.clock().advance(1s);
  // The seconds have passed, so only the ownership is wrong. The answer has the same status as for
  // an unknown ID and does not show that the impression exists.
  expect_problem(complete(stranger, impression), status::not_found);
  expect_problem(complete(guest, "no-such-impression"), status::not_found);
  EXPECT_EQ(complete(guest, impression).result(), status::no_content);
  // Completing twice is accepted, so a client that lost the first answer can repeat the request.
  EXPECT_EQ(complete(guest, impression).result(), status::no_content) << "nothing changes";
  expect_problem(complete(stranger, impression), status::not_found);
}

TEST_F(AdvertisementsTest, AWatchedBreakOpensOneConnectionForAGuest) {
  const auto host = service_.with_device(service_.account("host@example.com"), "Front desk");
  const auto guest = service_.with_device(service_.guest(), "Kiosk");
  advertise_teams();
  // Without an argument the field is left out of the request altogether, which is the first case
  // tried below.
  const auto ask = [&](std::optional<std::string> impression = std::nullopt) {
    json request{{"devicePublicId", host.public_id}, {"permissions", "ScreenView"}};
    if (impression) {
      request["adImpressionId"] = *impression;
    }
    return service_.call(verb::post, "/api/v1/sessions", request, guest.user.access_token);
  };
  expect_problem(ask(), status::forbidden, "ad_required");
  const auto impression = impression_for(guest.user);
  // Being handed a break is not enough: it has to be completed before it opens anything.
  expect_problem(ask(impression), status::forbidden, "ad_required");
  service_.clock().advance(15s);
  ASSERT_EQ(complete(guest.user, impression).result(), status::no_content);
  const auto opened = ask(impression);
  EXPECT_EQ(opened.result(), status::created) << opened.body();
  // The same impression that just opened a connection; it is spent now, and a further connection
  // needs another break.
  expect_problem(ask(impression), status::forbidden, "ad_required");
}

TEST_F(AdvertisementsTest, TheCommandLineAddsListsAndRemoves) {
  EXPECT_EQ(run({"advertisements"}), Outcome(0, "No advertisements.\n", ""));
  const auto teams = advertise_teams();
  // The empty operand for the link shows as `(no link)` in the list, while the image is not listed
  // at all.
  const auto help =
      advertise({"Remote help", "Reach any desk.", "120", "", "https://example.com/help.png"});
  EXPECT_NE(teams, help);
  // The whole text is compared, so the order counts as well: the earlier advertisement comes
  // first.
  EXPECT_EQ(listed(), teams + teams_line + help + "  120 s  Remote help  (no link)\n");

  EXPECT_EQ(run({"unadvertise", teams}),
            Outcome(0, "Removed the advertisement " + teams + ".\n", ""));
  // Removing it again fails with exit status 1 and a message on the error output, leaving the
  // normal output empty.
  EXPECT_EQ(run({"unadvertise", teams}),
            Outcome(1, "", "corvane-service: no advertisement has the ID '" + teams + "'\n"));
  EXPECT_EQ(listed(), help + "  120 s  Remote help  (no link)\n");
  // With one advertisement left the draw is certain, so its seconds and image can be checked.
  const auto handed = json_of(next(service_.guest()));
  EXPECT_EQ(handed.at("seconds"), 120);
  EXPECT_EQ(handed.at("imageUrl"), "https://example.com/help.png");
}

TEST_F(AdvertisementsTest, TheDevelopmentEndpointsAddAndRemove) {
  const auto response = add_through_api(json{{"title", "Corvane for teams"},
                                             {"body", "Help every desk."},
                                             {"seconds", 15},
                                             {"linkUrl", "https://example.com/teams"}});
  ASSERT_EQ(response.result(), status::created) << response.body();
  const auto added = json_of(response);
  const auto id = added.at("id").get<std::string>();
  EXPECT_EQ(added, (json{{"id", id},
                         {"title", "Corvane for teams"},
                         {"body", "Help every desk."},
                         {"seconds", 15},
                         {"linkUrl", "https://example.com/teams"},
                         {"imageUrl", nullptr}}));
  // Added through the API and listed by the command, so both work on the same advertisements.
  EXPECT_EQ(listed(), id + teams_line);
  // The body is required; leaving it out is refused like an invalid one.
  expect_problem(add_through_api(json{{"title", "Corvane for teams"}, {"seconds", 15}}),
                 status::bad_request);

  const auto guest = service_.guest();
  // Started before the removal, to see what becomes of a break that is under way.
  const auto impression = impression_for(guest);
  const auto path = "/api/v1/dev/advertisements/" + id;
  EXPECT_EQ(service_.call(verb::delete_, path).result(), status::no_content);
  expect_problem(service_.call(verb::delete_, path), status::not_found);
  EXPECT_EQ(banner(guest).result(), status::no_content);
  // Its breaks went with it.
  service_.clock().advance(15s);
  // All 15 seconds have passed, so the refusal comes from the removal and not from completing too
  // early.
  expect_problem(complete(guest, impression), status::not_found);
}

TEST_F(AdvertisementsTest, TheCommandAndTheEndpointShareTheirRules) {
  // Starts from fields that pass all the rules and overwrites or adds the given ones, so each case
  // below differs from a valid draft only in what it names.
  const auto draft = [](json changes) {
    json fields{{"title", "Corvane for teams"}, {"body", "Help every desk."}, {"seconds", 15}};
    fields.update(changes);
    return fields;
  };
  // Turns the JSON fields into the command's operands: title, body, seconds, link, image. Strings
  // go in as they are and other values as their JSON text, so 1.5 becomes `1.5` and "fifteen"
  // loses its quotes.
  const auto as_operands = [](const json& fields) {
    const auto text = [](const json& value) {
      return value.is_string() ? value.get<std::string>() : value.dump();
    };
    std::vector<std::string> operands{fields.at("title"), fields.at("body"),
                                      text(fields.at("seconds"))};
    // An image without a link still needs an empty operand in the link's place, or the command
    // would take the image for the link.
    if (fields.contains("linkUrl") || fields.contains("imageUrl")) {
      operands.push_back(fields.value("linkUrl", ""));
    }
    if (fields.contains("imageUrl")) {
      operands.push_back(fields.at("imageUrl"));
    }
    return operands;
  };
  const auto by_command = [&](const json& fields) {
    // Owns the text that the views in `arguments` point to, so it must stay alive until `run`
    // returns.
    const auto operands = as_operands(fields);
    std::vector<std::string_view> arguments{"advertise"};
    arguments.insert(arguments.end(), operands.begin(), operands.end());
    return run(arguments);
  };

  const std::string title = "The title must be 1 to 80 characters long and not blank.";
  const std::string body = "The body must be 1 to 300 characters long and not blank.";
  const std::string seconds = "The break must last a whole number of seconds from 1 to 120.";
  // Lengths are one over their limit: 81, 301 and 2001. The control characters include one that
  // takes two bytes in UTF-8, U+009B, so a check of single bytes below a space would miss it.
  const std::vector<std::pair<json, std::string>> refused{
      {draft({{"title", ""}}), title},
      {draft({{"title", "   "}}), title},
      {draft({{"title", std::string(81, 't')}}), title},
      {draft({{"body", ""}}), body},
      {draft({{"body", std::string(301, 'b')}}), body},
      {draft({{"seconds", 0}}), seconds},
      {draft({{"seconds", 121}}), seconds},
      {draft({{"seconds", -5}}), seconds},
      {draft({{"seconds", 1.5}}), seconds},
      {draft({{"seconds", "fifteen"}}), seconds},
      {draft({{"linkUrl", std::string(2001, 'l')}}),
       "The link address must be at most 2000 characters long."},
      {draft({{"imageUrl", std::string(2001, 'i')}}),
       "The image address must be at most 2000 characters long."},
      {draft({{"title", "Teams\x1b[2J"}}),
       "The title must be one line of text, without control characters."},
      {draft({{"body", "Help every desk.\nForged"}}),
       "The body must be one line of text, without control characters."},
      {draft({{"linkUrl", "https://example.com/\x07"}}),
       "The link address must be one line of text, without control characters."},
      {draft({{"imageUrl", "https://example.com/\xC2\x9B"}}),
       "The image address must be one line of text, without control characters."},
  };
  for (const auto& [fields, refusal] : refused) {
    SCOPED_TRACE(fields.dump());
    // The command puts its own name before the refusal; the endpoint gives the same sentence as
    // the problem's title.
    EXPECT_EQ(by_command(fields), Outcome(1, "", "corvane-service: " + refusal + "\n"));
    const auto response = add_through_api(fields);
    expect_problem(response, status::bad_request);
    EXPECT_EQ(json_of(response).at("title"), refusal);
  }
  EXPECT_EQ(listed(), "No advertisements.\n") << "nothing was added";

  // The bounds themselves are accepted; lengths count characters, not bytes.
  std::string accented_title;
  for (int character = 0; character < 80; ++character) {
    // This letter takes two bytes in UTF-8, so the title has 80 characters in 160 bytes and would
    // be refused if bytes were counted.
    accented_title += "é";
  }
  const std::vector<json> accepted{
      draft({{"title", accented_title}, {"body", std::string(300, 'b')}, {"seconds", 1}}),
      draft({{"seconds", 120},
             {"linkUrl", std::string(2000, 'l')},
             {"imageUrl", std::string(2000, 'i')}}),
  };
  for (const auto& fields : accepted) {
    SCOPED_TRACE(fields.dump());
    EXPECT_EQ(std::get<0>(by_command(fields)), 0);
    EXPECT_EQ(add_through_api(fields).result(), status::created);
  }
  const auto lines = listed();
  // Two drafts, each added once by the command and once by the endpoint, make four lines.
  EXPECT_EQ(std::ranges::count(lines, '\n'), 4);
}

class HouseAdvertisementTest : public AdvertisementsTest {
 protected:
  HouseAdvertisementTest()
      : AdvertisementsTest([](Settings& settings) { settings.house_advertisement = true; }) {}
};

TEST_F(HouseAdvertisementTest, DevelopmentStartsWithOursWhenThereIsNoOther) {
  const auto guest = service_.guest();
  EXPECT_EQ(json_of(banner(guest)),
            (json{{"title", "Create your free Corvane account"},
                  {"body",
                   "A free account connects without advertisement breaks, to as many computers "
                   "as you need."},
                  {"linkUrl", nullptr}}));
  const auto handed = json_of(next(guest));
  EXPECT_EQ(handed.at("seconds"), 5);
  EXPECT_EQ(handed.at("imageUrl"), nullptr);
  // Its ID is the fixed word `house`, not a generated one, which is how it can be removed by name
  // below.
  const std::string house_line = "house  5 s  Create your free Corvane account  (no link)\n";
  EXPECT_EQ(listed(), house_line);

  run({"unadvertise", "house"});
  const auto teams = advertise_teams();
  // The house advertisement is added at the start of the service and only when there is no other,
  // so it takes a restart to see whether it returns.
  service_.restart();
  EXPECT_EQ(listed(), teams + teams_line) << "not beside another";
  run({"unadvertise", teams});
  service_.restart();
  // Removing it earlier did not banish it for good: with the list empty again, the next start
  // brings it back.
  EXPECT_EQ(listed(), house_line);
}

TEST(HouseAdvertisementOutsideDevelopmentTest, ThereIsNone) {
  TestService service([](Settings& settings) {
    // Both settings are needed: with development off, asking for the house advertisement has no
    // effect.
    settings.api.development = false;
    settings.house_advertisement = true;
  });
  const auto guest = service.guest();
  EXPECT_EQ(
      service.call(verb::get, "/api/v1/advertisements/banner", std::nullopt, guest.access_token)
          .result(),
      status::no_content);
  // The fields are valid, so the answer means that the endpoint itself does not exist outside
  // development.
  expect_problem(service.call(verb::post, "/api/v1/dev/advertisements",
                              json{{"title", "T"}, {"body", "B"}, {"seconds", 5}}),
                 status::not_found);
}

}  // namespace
}  // namespace corvane::service
