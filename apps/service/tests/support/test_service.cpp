/*
 * Runs the service inside the test's process and drives it over real HTTP connections. The
 * settings are built on a fresh folder or PostgreSQL schema, adjusted by the test, and only then
 * given to the server together with the manual clock. Guests, accounts and devices are all made
 * through call, and e-mailed links are read back from the development outbox. Most helpers record
 * a wrong status as a test failure and carry on, so a later JSON lookup may still throw.
 */
#include "test_service.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "cli/arguments.hpp"
#include "cli/operator_commands.hpp"
#include "security/password_hasher.hpp"
#include "security/random.hpp"
#include "security/totp.hpp"
#include "web/byte_encodings.hpp"

namespace corvane::service::test_support {
namespace {

using beast::http::status;
using beast::http::verb;

// A Monday morning, so that dates in answers are easy to read.
const domain::TimePoint start_of_tests =
    std::chrono::sys_days{std::chrono::year{2026} / 12 / 14} + std::chrono::hours{9};

// Under a PostgreSQL test server (its URI in the file CORVANE_TEST_POSTGRESQL names), a schema of
// its own in the one database, so that tests keep apart as with a file each.
std::optional<store::PostgresqlUri> test_postgresql() {
  const char* uri_file = std::getenv("CORVANE_TEST_POSTGRESQL");
  if (uri_file == nullptr) {
    return std::nullopt;
  }
  std::string uri;
  std::getline(std::ifstream(uri_file), uri);
  std::string schema = "test_";
  // Each random byte gives one hexadecimal digit from its low four bits, so 0x3a becomes "a" and
  // the name ends in eight digits. The cast keeps the index from being negative.
  for (const auto byte : security::random_bytes(8)) {
    schema += "0123456789abcdef"[static_cast<unsigned char>(byte) % 16];
  }
  // The schema has to exist before the service connects, since the returned URI only points the
  // search path at it.
  store::Connection(store::PostgresqlUri{uri}).execute(("CREATE SCHEMA " + schema).c_str());
  // A URI that already has a query gets the option after "&", any other after "?". The space and
  // the equals sign inside the option's value are percent-encoded as %20 and %3D.
  const char* separator = uri.find('?') == std::string::npos ? "?" : "&";
  return store::PostgresqlUri{uri + separator + "options=-c%20search_path%3D" + schema};
}

}  // namespace

Settings test_settings(const std::filesystem::path& folder) {
  Settings settings;
  settings.listen = {boost::asio::ip::make_address_v4("127.0.0.1"), 0};
  settings.database = folder / "service.db";
  // Each call makes another schema when a PostgreSQL server is in use, so two services never share
  // one by way of this function.
  settings.postgresql = test_postgresql();
  // mails_to, and through it account, reads the outbox under /api/v1/dev.
  settings.api.development = true;
  // Guests meet advertisement breaks only in the tests that add an advertisement.
  settings.house_advertisement = false;
  settings.password_cost = security::PasswordCost::minimal();
  // Tests start all their guests and accounts from one address; the tests of these limits set
  // them back.
  settings.api.limits.guests_per_address.events = 1'000'000;
  settings.api.limits.mails_per_address.events = 1'000'000;
  return settings;
}

// The members are built in the order of their declaration, so the folder exists before the
// settings take its path. The server comes last, after adjust, and is the first to be destroyed.
TestService::TestService(const std::function<void(Settings&)>& adjust)
    : clock_(start_of_tests), settings_(test_settings(folder_.path())) {
  if (adjust) {
    adjust(settings_);
  }
  server_.emplace(settings_, clock_);
}

ClientResponse TestService::call(verb method, std::string_view target,
                                 std::optional<nlohmann::json> body, std::string_view token,
                                 const boost::asio::ip::address& from) {
  // An empty token sends no Authorization header at all, which is how a test calls as nobody;
  // likewise no body means no content type.
  std::vector<Header> headers;
  if (!token.empty()) {
    headers.emplace_back(beast::http::field::authorization, "Bearer " + std::string(token));
  }
  return Client{server_->local_endpoint(), from}.request(
      method, target, body ? std::optional(body->dump()) : std::nullopt, headers);
}

SignedIn TestService::guest() {
  // The status is not checked here: a refused request shows up as an exception from at when the
  // tokens are missing.
  const auto pair = json_of(call(verb::post, "/api/v1/auth/guest"));
  const auto access_token = pair.at("accessToken").get<std::string>();
  const auto me = json_of(call(verb::get, "/api/v1/users/me", std::nullopt, access_token));
  return {access_token, pair.at("refreshToken"), me.at("id")};
}

Party TestService::with_device(SignedIn user, std::string_view name) {
  // The request is finished before user is moved into the result, because it still needs the
  // access token.
  const auto device =
      json_of(call(verb::post, "/api/v1/devices",
                   nlohmann::json{{"name", name}, {"platform", "windows"}}, user.access_token));
  return {std::move(user), device.at("id"), device.at("publicId")};
}

SignedIn TestService::account(std::string_view email, std::string_view password) {
  // Name, country and phone are the same for every account; only the e-mail address and password
  // tell them apart.
  const auto registered = call(verb::post, "/api/v1/auth/register",
                               nlohmann::json{{"email", email},
                                              {"password", password},
                                              {"displayName", "Asha Rao"},
                                              {"country", "IN"},
                                              {"phone", "+919876543210"}});
  EXPECT_EQ(registered.result(), status::created) << registered.body();
  const auto verified =
      call(verb::get, "/api/v1/auth/verify-email?token=" + token_of(last_link_to(email)));
  EXPECT_EQ(verified.result(), status::ok);
  return sign_in(email, password);
}

SignedIn TestService::sign_in(std::string_view email, std::string_view password) {
  const auto response = call(verb::post, "/api/v1/auth/login",
                             nlohmann::json{{"email", email}, {"password", password}});
  EXPECT_EQ(response.result(), status::ok) << response.body();
  const auto pair = json_of(response);
  const auto access_token = pair.at("accessToken").get<std::string>();
  const auto me = json_of(call(verb::get, "/api/v1/users/me", std::nullopt, access_token));
  return {access_token, pair.at("refreshToken"), me.at("id")};
}

nlohmann::json TestService::mails_to(std::string_view email) {
  auto mails = nlohmann::json::array();
  for (auto& mail : json_of(call(verb::get, "/api/v1/dev/outbox"))) {
    if (mail.at("to") == email) {
      // The parsed answer lives only for this loop, so its entries can be moved out. They keep the
      // outbox's order, on which last_link_to relies.
      mails.push_back(std::move(mail));
    }
  }
  return mails;
}

std::string TestService::last_link_to(std::string_view email) {
  const auto messages = mails_to(email);
  // Goes from the newest back and skips mails without a link: for link A, link B, then a plain
  // mail, the answer is B.
  for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
    if (message->contains("link")) {
      return message->at("link");
    }
  }
  ADD_FAILURE() << "no e-mail to " << email;
  return {};
}

std::string TestService::token_of(std::string_view link) {
  // Takes everything after the six characters of "token=", so the token must be the last
  // parameter: "/verify?token=abc" gives "abc". Without that text the result is empty.
  const auto start = link.find("token=");
  return start == std::string_view::npos ? std::string() : std::string(link.substr(start + 6));
}

std::string TestService::set_up_authenticator(const SignedIn& account) {
  // Only asks for the setup and sends no code; the returned key is what code_for takes.
  const auto setup = call(verb::post, "/api/v1/users/me/mfa/setup", nlohmann::json::object(),
                          account.access_token);
  EXPECT_EQ(setup.result(), status::ok) << setup.body();
  return json_of(setup).at("secret");
}

std::string TestService::code_for(const std::string& key, std::int64_t steps_later) {
  // Time comes from the manual clock that the server was also given, so both count the same
  // 30-second periods. At 89 s after the epoch the period is 89 / 30 = 2, and steps_later 1 asks
  // for the code of period 3.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(clock_.now());
  return security::totp_code(web::base32_decode(key).value(),
                             seconds.time_since_epoch().count() / 30 + steps_later);
}

TestService::Outcome TestService::operate(std::vector<std::string_view> arguments) const {
  // The arguments are views, so this string has to outlive the command that reads them.
  const auto database =
      settings_.postgresql ? settings_.postgresql->text : settings_.database.string();
  arguments.insert(arguments.end(), {settings_.postgresql ? "--store" : "--database", database});
  std::ostringstream out;
  std::ostringstream error;
  const int status = cli::run_operator_command(cli::parse_arguments(arguments), out, error);
  return {status, out.str(), error.str()};
}

void TestService::restart() {
  // The old server is gone before the new one starts. With port 0 the new one may listen
  // elsewhere; call asks for the endpoint each time, but an endpoint kept by a test goes stale.
  server_.reset();
  server_.emplace(settings_, clock_);
}

void expect_problem(const ClientResponse& response, status expected_status, std::string_view code) {
  EXPECT_EQ(response.result(), expected_status) << response.body();
  EXPECT_EQ(response[beast::http::field::content_type], "application/problem+json");
  // Parsing without exceptions turns a malformed body into a value that is no object, so the
  // assertion below reports it and returns before value would throw.
  const auto body = nlohmann::json::parse(response.body(), nullptr, false);
  ASSERT_TRUE(body.is_object()) << response.body();
  EXPECT_EQ(body.value("status", 0U), static_cast<unsigned>(expected_status));
  EXPECT_FALSE(body.value("title", "").empty());
  if (!code.empty()) {
    EXPECT_EQ(body.value("code", ""), code);
  }
}

}  // namespace corvane::service::test_support
