// Who may call what: every endpoint that needs a sign-in refuses a missing, forged or expired
// token, and every body is checked before anything changes.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "web/byte_encodings.hpp"
#include "test_service.hpp"

namespace corvane::service {
namespace {

using boost::beast::http::status;
using boost::beast::http::verb;
using test_support::expect_problem;
using test_support::json_of;
using test_support::TestService;

struct Endpoint {
  verb method;
  std::string target;
};

// The ids are placeholders that exist nowhere. An endpoint that looked for the object before
// checking the token would betray itself by answering something other than 401. An endpoint is
// covered by the token test below only once it is listed here.
const std::vector<Endpoint> signed_in_endpoints{
    {verb::get, "/api/v1/users/me"},
    {verb::post, "/api/v1/users/me/upgrade"},
    {verb::post, "/api/v1/users/me/password"},
    {verb::post, "/api/v1/users/me/mfa/setup"},
    {verb::post, "/api/v1/users/me/mfa/enable"},
    {verb::post, "/api/v1/users/me/mfa/disable"},
    {verb::get, "/api/v1/devices"},
    {verb::post, "/api/v1/devices"},
    {verb::delete_, "/api/v1/devices/some-id"},
    {verb::post, "/api/v1/devices/some-id/heartbeat"},
    {verb::get, "/api/v1/sessions/ice-servers"},
    {verb::get, "/api/v1/contacts"},
    {verb::post, "/api/v1/contacts"},
    {verb::delete_, "/api/v1/contacts/some-id"},
    {verb::get, "/api/v1/blocks"},
    {verb::delete_, "/api/v1/blocks/some-id"},
    {verb::get, "/api/v1/notifications?page=1"},
    {verb::post, "/api/v1/notifications/some-id/read"},
    {verb::get, "/api/v1/usage/me"},
    {verb::get, "/api/v1/advertisements/banner"},
    {verb::get, "/api/v1/advertisements/next"},
    {verb::post, "/api/v1/advertisements/impressions/some-id/complete"},
    {verb::get, "/api/v1/support/tickets"},
    {verb::post, "/api/v1/support/tickets"},
    {verb::get, "/api/v1/support/tickets/some-id"},
    {verb::post, "/api/v1/support/tickets/some-id/messages"},
    {verb::get, "/api/v1/support/attachments/some-id"},
    {verb::post, "/api/v1/support/abuse-reports"},
};

class AccessTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so clock changes and users do not carry over
  // from one test to the next.
  TestService service_;
};

TEST_F(AccessTest, EveryEndpointOfASignedInUserRefusesMissingAndForgedTokens) {
  const auto guest = service_.guest();
  auto forged = guest.access_token;
  // Swaps the last character for a different one whatever it was, 'A' for 'B' and anything else
  // for 'A', so the text never equals the issued token.
  forged.back() = forged.back() == 'A' ? 'B' : 'A';
  for (const auto& token : {std::string(), std::string("not-a-token"), forged}) {
    // The empty object is sent to each endpoint, including those that require fields. Expecting
    // 401 rather than 400 therefore also pins the order of the checks: the token comes before the
    // body.
    for (const auto& endpoint : signed_in_endpoints) {
      SCOPED_TRACE(endpoint.target + " with token '" + token + "'");
      expect_problem(
          service_.call(endpoint.method, endpoint.target, nlohmann::json::object(), token),
          status::unauthorized);
    }
  }
}

// Pins the exact boundary: the token still works at 14 minutes 59 seconds and is refused at 15
// minutes sharp.
TEST_F(AccessTest, AnAccessTokenLapsesAfterFifteenMinutes) {
  const auto guest = service_.guest();
  service_.clock().advance(std::chrono::minutes{15} - std::chrono::seconds{1});
  EXPECT_EQ(service_.call(verb::get, "/api/v1/users/me", std::nullopt, guest.access_token).result(),
            status::ok);
  service_.clock().advance(std::chrono::seconds{1});
  expect_problem(service_.call(verb::get, "/api/v1/users/me", std::nullopt, guest.access_token),
                 status::unauthorized);
}

TEST_F(AccessTest, ATokenSignedByAnotherServiceIsRefused) {
  TestService other;
  // This token is well formed and not expired; what sets it apart is that a second, separate
  // service instance issued it.
  const auto stranger = other.guest();
  expect_problem(service_.call(verb::get, "/api/v1/users/me", std::nullopt, stranger.access_token),
                 status::unauthorized);
}

// The claim is the JSON string "true" or "false". Comparing with a string would fail if the
// service began to write a JSON boolean, which readers of the token would notice too.
TEST_F(AccessTest, TheAccessTokenNamesGuestsAsText) {
  const auto payload_of = [](const std::string& token) {
    const auto first = token.find('.');
    // Cuts out the part between the first two dots. For "aaa.bbbb.cc" the dots are at 3 and 8, so
    // it takes 8 - 3 - 1 = 4 characters from position 4, which is "bbbb".
    const auto segment = token.substr(first + 1, token.find('.', first + 1) - first - 1);
    return nlohmann::json::parse(web::base64url_decode(segment).value());
  };
  EXPECT_EQ(payload_of(service_.guest().access_token).at("guest"), "true");
  EXPECT_EQ(payload_of(service_.account("asha@example.org").access_token).at("guest"), "false");
}

// One refused request. The name becomes part of the GoogleTest test name, so it must be unique and
// made of letters and digits. The body is raw text rather than a JSON value, because some cases
// are not valid JSON at all.
struct BadBody {
  std::string name;
  verb method;
  std::string target;
  std::string body;
  // A word the title must contain, such as the field's name.
  std::string named;
};

class BadBodyTest : public ::testing::TestWithParam<BadBody> {};

// Each case starts its own service with a single guest, so the state checked at the end can only
// come from this one request.
TEST_P(BadBodyTest, IsRefusedWith400NamingTheFaultAndChangesNothing) {
  TestService service;
  const auto guest = service.guest();
  const auto& bad = GetParam();
  // A plain client sends the body exactly as written; a body such as "{name" could not be built as
  // a JSON value.
  test_support::Client client{service.server().local_endpoint()};
  const auto response =
      client.request(bad.method, bad.target, bad.body,
                     {{boost::beast::http::field::authorization, "Bearer " + guest.access_token}});
  expect_problem(response, status::bad_request);
  // The search is case-sensitive, so "'name'" with its quotes and "Name" expect differently worded
  // titles. On failure the whole response is printed.
  EXPECT_NE(json_of(response).at("title").get<std::string>().find(bad.named), std::string::npos)
      << response.body();
  // Nothing was registered or changed on the way.
  EXPECT_EQ(json_of(service.call(verb::get, "/api/v1/devices", std::nullopt, guest.access_token)),
            nlohmann::json::array());
  // Still being a guest shows that a refused upgrade did not take effect in part.
  EXPECT_EQ(json_of(service.call(verb::get, "/api/v1/users/me", std::nullopt, guest.access_token))
                .at("isGuest"),
            true);
}

// Each body should break one rule only, since a second fault could be reported first and hide the
// one under test; the upgrade cases therefore keep their other fields valid. Lengths sit just past
// the limit: 81 characters against a maximum of 80, and a password of 9 against a minimum of 10.
// Missing fields and wrong JSON types expect the field's name in quotes, while rules about the
// content expect other words from the message.
INSTANTIATE_TEST_SUITE_P(
    Api, BadBodyTest,
    ::testing::Values(
        BadBody{"NotJson", verb::post, "/api/v1/devices", "{name", "JSON"},
        BadBody{"NotAnObject", verb::post, "/api/v1/devices", "[]", "JSON"},
        BadBody{"DeviceWithoutName", verb::post, "/api/v1/devices", R"({"platform": "windows"})",
                "'name'"},
        BadBody{"DeviceNameNotText", verb::post, "/api/v1/devices",
                R"({"name": 7, "platform": "windows"})", "'name'"},
        BadBody{"DeviceNameBlank", verb::post, "/api/v1/devices",
                R"({"name": "   ", "platform": "windows"})", "Name"},
        BadBody{"DeviceNameTooLong", verb::post, "/api/v1/devices",
                R"({"name": ")" + std::string(81, 'x') + R"(", "platform": "windows"})", "80"},
        BadBody{"UnknownPlatform", verb::post, "/api/v1/devices",
                R"({"name": "pc", "platform": "beos"})", "'platform'"},
        BadBody{"UpgradeWithoutEmail", verb::post, "/api/v1/users/me/upgrade",
                R"({"password": "correct horse 1", "displayName": "Asha", "country": "IN"})",
                "'email'"},
        BadBody{"UpgradeWithBadEmail", verb::post, "/api/v1/users/me/upgrade",
                R"({"email": "asha@", "password": "correct horse 1", "displayName": "Asha",
                    "country": "IN"})",
                "email"},
        BadBody{"UpgradeWithShortPassword", verb::post, "/api/v1/users/me/upgrade",
                R"({"email": "asha@example.org", "password": "123456789", "displayName": "Asha",
                    "country": "IN"})",
                "10 characters"},
        BadBody{"UpgradeWithUnknownCountry", verb::post, "/api/v1/users/me/upgrade",
                R"({"email": "asha@example.org", "password": "correct horse 1",
                    "displayName": "Asha", "country": "XX"})",
                "country"},
        BadBody{"UpgradeWithLocalPhone", verb::post, "/api/v1/users/me/upgrade",
                R"({"email": "asha@example.org", "password": "correct horse 1",
                    "displayName": "Asha", "country": "IN", "phone": "09876543210"})",
                "phone"},
        BadBody{"UpgradeWithPhoneAsNumber", verb::post, "/api/v1/users/me/upgrade",
                R"({"email": "asha@example.org", "password": "correct horse 1",
                    "displayName": "Asha", "country": "IN", "phone": 919876543210})",
                "'phone'"},
        BadBody{"EnableWithoutCode", verb::post, "/api/v1/users/me/mfa/enable", "{}", "'code'"},
        BadBody{"PasswordWithoutCurrent", verb::post, "/api/v1/users/me/password",
                R"({"newPassword": "correct horse 2"})", "'currentPassword'"},
        BadBody{"RefreshWithoutToken", verb::post, "/api/v1/auth/refresh", "{}", "'refreshToken'"},
        BadBody{"LoginWithPasswordAsNumber", verb::post, "/api/v1/auth/login",
                R"({"email": "asha@example.org", "password": 1234567890})", "'password'"},
        BadBody{"RegisterWithoutName", verb::post, "/api/v1/auth/register",
                R"({"email": "asha@example.org", "password": "correct horse 1", "country": "IN"})",
                "'displayName'"},
        BadBody{"ForgotWithoutEmail", verb::post, "/api/v1/auth/forgot-password", "{}", "'email'"}),
    [](const ::testing::TestParamInfo<BadBody>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::service
