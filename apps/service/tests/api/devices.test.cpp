// Devices: registered with a random nine-digit public ID, listed whole or by page, kept alive by
// heartbeats, and visible to their owner alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "test_service.hpp"

namespace corvane::service {
namespace {

using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;
using test_support::expect_problem;
using test_support::json_of;
using test_support::TestService;

// Drives the device endpoints over the API with a TestService that gtest builds anew with the
// fixture for each test. A test makes a guest or an account and hands its access token to add and
// list, so the token decides whose devices are touched. Times in the answers come from the
// service's own clock, which starts at 09:00:00 and moves when a test advances it.
class DevicesTest : public ::testing::Test {
 protected:
  // Returns the whole response rather than its JSON, so that callers can check a refusal as well
  // as a success.
  test_support::ClientResponse add(const std::string& token,
                                   std::string_view name = "windows computer") {
    return service_.call(verb::post, "/api/v1/devices",
                         json{{"name", name}, {"platform", "windows"}}, token);
  }
  // The query is appended as it stands and needs its own question mark. Without a page parameter
  // the answer is a plain array, with one it is a record holding items.
  json list(const std::string& token, std::string_view query = "") {
    return json_of(
        service_.call(verb::get, "/api/v1/devices" + std::string(query), std::nullopt, token));
  }

  TestService service_;
};

TEST_F(DevicesTest, ARegisteredDeviceHasANineDigitPublicIdAndIsListed) {
  const auto guest = service_.guest();
  EXPECT_EQ(list(guest.access_token), json::array());
  const auto response = add(guest.access_token);
  // Stops here on failure, because the lines below read fields that a refusal would not have.
  ASSERT_EQ(response.result(), status::created);
  const auto device = json_of(response);
  const auto public_id = device.at("publicId").get<std::string>();
  EXPECT_EQ(public_id.size(), 9U);
  EXPECT_TRUE(
      std::ranges::all_of(public_id, [](char digit) { return digit >= '0' && digit <= '9'; }));
  // With no leading zero, the ID keeps its nine digits when it is read as a number.
  EXPECT_NE(public_id.front(), '0');
  EXPECT_EQ(device.at("name"), "windows computer");
  EXPECT_EQ(device.at("platform"), "windows");
  // Registering counts as being seen: no heartbeat has been sent yet.
  EXPECT_EQ(device.at("lastSeenAtUtc"), "2026-12-14T09:00:00.000Z");
  EXPECT_EQ(list(guest.access_token), json::array({device}));
}

TEST_F(DevicesTest, PublicIdsAreDrawnAtRandomNotCounted) {
  const auto account = service_.account("asha@example.org");
  // The set drops repeats and sorts, so it yields both the count of distinct IDs and the lowest
  // and highest.
  std::set<long> public_ids;
  for (int index = 0; index < 20; ++index) {
    // Nine digits stay below 2147483647, so they fit even a 32-bit long.
    public_ids.insert(
        std::stol(json_of(add(account.access_token)).at("publicId").get<std::string>()));
  }
  ASSERT_EQ(public_ids.size(), 20U);
  // Twenty sequential IDs would lie within twenty of each other.
  EXPECT_GT(*public_ids.rbegin() - *public_ids.begin(), 1000);
}

TEST_F(DevicesTest, EachPlanHasItsDeviceLimit) {
  const auto guest = service_.guest();
  ASSERT_EQ(add(guest.access_token).result(), status::created);
  expect_problem(add(guest.access_token), status::conflict, "device_limit_reached");
  // The refused registration must not have left a second device behind.
  EXPECT_EQ(list(guest.access_token).size(), 1U);

  const auto account = service_.account("asha@example.org");
  for (int index = 0; index < 20; ++index) {
    ASSERT_EQ(add(account.access_token).result(), status::created);
  }
  expect_problem(add(account.access_token), status::conflict, "device_limit_reached");
  // Removing one makes room again.
  const auto first = list(account.access_token).at(0).at("id").get<std::string>();
  // The result is not checked here; the next registration would meet the limit again if the
  // removal had failed.
  service_.call(verb::delete_, "/api/v1/devices/" + first, std::nullopt, account.access_token);
  EXPECT_EQ(add(account.access_token).result(), status::created);
}

TEST_F(DevicesTest, AHeartbeatMovesLastSeenToNow) {
  const auto guest = service_.guest();
  const auto id = json_of(add(guest.access_token)).at("id").get<std::string>();
  // Without this step the heartbeat would write the time already there, and the last check would
  // prove nothing.
  service_.clock().advance(std::chrono::minutes{1});
  EXPECT_EQ(service_
                .call(verb::post, "/api/v1/devices/" + id + "/heartbeat", json::object(),
                      guest.access_token)
                .result(),
            status::no_content);
  EXPECT_EQ(list(guest.access_token).at(0).at("lastSeenAtUtc"), "2026-12-14T09:01:00.000Z");
}

TEST_F(DevicesTest, AnotherUsersDeviceIsNotFoundAndStaysAsItWas) {
  const auto owner = service_.guest();
  const auto stranger = service_.guest();
  const auto device = json_of(add(owner.access_token));
  const auto path = "/api/v1/devices/" + device.at("id").get<std::string>();
  // Had the stranger's heartbeat got through, lastSeenAtUtc would now differ from the copy in
  // device.
  service_.clock().advance(std::chrono::minutes{1});
  expect_problem(
      service_.call(verb::post, path + "/heartbeat", json::object(), stranger.access_token),
      status::not_found);
  expect_problem(service_.call(verb::delete_, path, std::nullopt, stranger.access_token),
                 status::not_found);
  EXPECT_EQ(list(stranger.access_token), json::array());
  EXPECT_EQ(list(owner.access_token), json::array({device}));

  EXPECT_EQ(service_.call(verb::delete_, path, std::nullopt, owner.access_token).result(),
            status::no_content);
  EXPECT_EQ(list(owner.access_token), json::array());
  // Removing twice is not repeated silently: the second call finds no device.
  expect_problem(service_.call(verb::delete_, path, std::nullopt, owner.access_token),
                 status::not_found);
}

TEST_F(DevicesTest, APageParameterAnswersAPageRecord) {
  const auto account = service_.account("asha@example.org");
  for (int index = 1; index <= 5; ++index) {
    add(account.access_token, "computer " + std::to_string(index));
    service_.clock().advance(std::chrono::seconds{1});
  }
  const auto names = [](const json& items) {
    std::vector<std::string> names;
    for (const auto& item : items) {
      names.push_back(item.at("name"));
    }
    return names;
  };
  // Five devices in pages of two split as 1 and 2, 3 and 4, then 5.
  const auto second_page = list(account.access_token, "?page=2&pageSize=2");
  EXPECT_EQ(second_page.at("totalCount"), 5);
  EXPECT_EQ(second_page.at("pageSize"), 2);
  EXPECT_EQ(names(second_page.at("items")), (std::vector<std::string>{"computer 3", "computer 4"}));
  const auto default_size = list(account.access_token, "?page=1");
  EXPECT_EQ(default_size.at("pageSize"), 20);
  EXPECT_EQ(default_size.at("items").size(), 5U);
  // A page past the end is empty, not an error.
  EXPECT_EQ(list(account.access_token, "?page=4&pageSize=2").at("items"), json::array());

  // Zero, negative, non-numeric and empty page numbers are refused, and so is a page size of 101.
  for (const auto* query : {"?page=0", "?page=-1", "?page=x", "?page=", "?page=1&pageSize=101"}) {
    SCOPED_TRACE(query);
    expect_problem(service_.call(verb::get, std::string("/api/v1/devices") + query, std::nullopt,
                                 account.access_token),
                   status::bad_request);
  }
}

}  // namespace
}  // namespace corvane::service
