#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "http_client.hpp"
#include "manual_clock.hpp"
#include "server/server.hpp"
#include "server/settings.hpp"
#include "testing/temporary_folder.hpp"

namespace corvane::service::test_support {

using corvane::test_support::TemporaryFolder;

// Settings for a service on a free loopback port with its database in `folder` (or, when the
// tests run on a PostgreSQL server, in a schema of its own there), the development endpoints
// open, the cheapest password hashing and room for many guests and accounts from one address.
Settings test_settings(const std::filesystem::path& folder);

// A signed-in user of the service under test.
struct SignedIn {
  std::string access_token;
  std::string refresh_token;
  std::string user_id;
};

// A signed-in user with a registered computer.
struct Party {
  SignedIn user;
  std::string device_id;
  std::string public_id;
};

// The service running in this process on its own database and manual clock, with calls that
// speak its API as the application does.
class TestService {
 public:
  // `adjust` may change the settings before the service starts.
  explicit TestService(const std::function<void(Settings&)>& adjust = {});

  Server& server() { return *server_; }
  ManualClock& clock() { return clock_; }
  const Settings& settings() const { return settings_; }

  // One request on a new connection; `body` is sent as JSON, `token` as the bearer token, and
  // the connection comes from `from` (a loopback address) when given.
  ClientResponse call(beast::http::verb method, std::string_view target,
                      std::optional<nlohmann::json> body = std::nullopt,
                      std::string_view token = {}, const boost::asio::ip::address& from = {});

  SignedIn guest();
  // Registers, follows the verification link and signs in.
  SignedIn account(std::string_view email, std::string_view password = "correct horse 1");
  SignedIn sign_in(std::string_view email, std::string_view password);
  // Registers a Windows computer called `name` for the user.
  Party with_device(SignedIn user, std::string_view name);
  // The e-mails sent to `email`, oldest first.
  nlohmann::json mails_to(std::string_view email);
  // The link of the newest e-mail with a link sent to `email`.
  std::string last_link_to(std::string_view email);
  // The token of a link from the outbox.
  static std::string token_of(std::string_view link);

  // Sets up an authenticator for the account and answers its base32 key.
  std::string set_up_authenticator(const SignedIn& account);
  // The code an authenticator with the base32 key `key` shows now, or `steps_later` periods on.
  std::string code_for(const std::string& key, std::int64_t steps_later = 0);

  // What an operator's command line run on the service's database gave: its exit status, its
  // output and its refusals.
  using Outcome = std::tuple<int, std::string, std::string>;
  Outcome operate(std::vector<std::string_view> arguments) const;

  // Stops the service and starts it again on the same database.
  void restart();

 private:
  TemporaryFolder folder_;
  ManualClock clock_;
  Settings settings_;
  std::optional<Server> server_;
};

// Expects a problem record with this status and, when given, this code.
void expect_problem(const ClientResponse& response, beast::http::status status,
                    std::string_view code = {});

}  // namespace corvane::service::test_support
