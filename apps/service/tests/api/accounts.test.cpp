// Accounts as the application uses them: guests, registration with a verified address, sign-in
// with a second factor (turned on and off with the password, the owner told of each change),
// rotating refresh tokens, password changes and resets.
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
using test_support::expect_problem;
using test_support::json_of;
using test_support::SignedIn;
using test_support::TestService;

// Has to equal the password that `service_.account` gives its accounts, because the tests sign in
// with it to accounts the helper made.
constexpr std::string_view password = "correct horse 1";

// Serves both registration and the upgrade of a guest, which take the same fields. The address
// goes in as given, so a test can pass mixed case, and the phone is sent as an explicit null
// instead of being left out.
json registration(std::string_view email) {
  return {{"email", email},
          {"password", password},
          {"displayName", "Asha Rao"},
          {"country", "IN"},
          {"phone", nullptr}};
}

// Carries no second-factor code: a test that needs one adds `mfaCode` to the result.
json login_body(std::string_view email, std::string_view with_password = password) {
  return {{"email", email}, {"password", with_password}};
}

constexpr std::string_view enable_path = "/api/v1/users/me/mfa/enable";
constexpr std::string_view disable_path = "/api/v1/users/me/mfa/disable";

// The body that turns two-step verification on or off: a code and the current password.
json mfa_body(std::string_view code, std::string_view with_password = password) {
  return {{"code", code}, {"currentPassword", with_password}};
}

// GoogleTest builds a new fixture for each test, and with it a new service, which is why the tests
// can register the same address again and can move the clock without disturbing one another.
class AccountsTest : public ::testing::Test {
 protected:
  // The status is not checked here. Callers read the fields with `at()`, which throws when a key
  // is missing, so a refused call does not pass for a profile.
  json me(const std::string& token) {
    return json_of(service_.call(verb::get, "/api/v1/users/me", std::nullopt, token));
  }
  // Answers the raw response, since callers expect refusals as often as success. This is not a
  // harmless probe: a successful call spends the token it was given, and presenting a spent one
  // revokes the whole sign-in.
  test_support::ClientResponse refresh(const std::string& refresh_token) {
    return service_.call(verb::post, "/api/v1/auth/refresh", json{{"refreshToken", refresh_token}});
  }
  // The user's notifications, newest first.
  json notifications(const SignedIn& user) {
    return json_of(
               service_.call(verb::get, "/api/v1/notifications", std::nullopt, user.access_token))
        .at("items");
  }
  TestService service_;
};

TEST_F(AccountsTest, AGuestIsAUserWithAGeneratedName) {
  const auto guest = service_.guest();
  const auto user = me(guest.access_token);
  EXPECT_EQ(user.at("isGuest"), true);
  EXPECT_EQ(user.at("mfaEnabled"), false);
  // The store keeps no e-mail at all for a guest; the API shows that as an empty string, not as
  // null.
  EXPECT_EQ(user.at("email"), "");
  EXPECT_TRUE(user.at("displayName").get<std::string>().starts_with("Guest "));
  // A second call makes another user and does not hand back the first one.
  EXPECT_NE(service_.guest().user_id, guest.user_id);
}

TEST_F(AccountsTest, ARegisteredAddressSignsInOnlyOnceVerified) {
  // Registered in mixed case but looked up in lower case from here on, which works only because
  // the address is normalised on its way in.
  ASSERT_EQ(
      service_.call(verb::post, "/api/v1/auth/register", registration("Asha@Example.org")).result(),
      status::created);
  // The password is right, so the missing verification is the only ground for refusal. It has its
  // own status and code, apart from those for wrong credentials.
  expect_problem(service_.call(verb::post, "/api/v1/auth/login", login_body("asha@example.org")),
                 status::forbidden, "email_unverified");

  // A resent link replaces the first one.
  const auto first_link = service_.last_link_to("asha@example.org");
  EXPECT_EQ(
      service_
          .call(verb::post, "/api/v1/auth/resend-verification", json{{"email", "asha@example.org"}})
          .result(),
      status::no_content);
  const auto second_link = service_.last_link_to("asha@example.org");
  // The check on the first link below means something only if the resend really produced another
  // one.
  ASSERT_NE(first_link, second_link);
  EXPECT_TRUE(second_link.starts_with("http://127.0.0.1:"));
  // The first link was never followed and no time has passed, so it can only have died by being
  // replaced.
  EXPECT_EQ(
      service_
          .call(verb::get, "/api/v1/auth/verify-email?token=" + TestService::token_of(first_link))
          .result(),
      status::bad_request);
  const auto verified = service_.call(
      verb::get, "/api/v1/auth/verify-email?token=" + TestService::token_of(second_link));
  EXPECT_EQ(verified.result(), status::ok);
  // The token sits in the page's own address. This header keeps a browser from passing that
  // address on as the referrer of a later request.
  EXPECT_EQ(verified["Referrer-Policy"], "no-referrer");

  const auto user = me(service_.sign_in("asha@example.org", password).access_token);
  EXPECT_EQ(user.at("email"), "asha@example.org");
  EXPECT_EQ(user.at("isGuest"), false);
  EXPECT_EQ(user.at("country"), "IN");
}

TEST_F(AccountsTest, ASecondAccountForOneAddressIsRefused) {
  service_.account("asha@example.org");
  // Differs from the existing account only in case, so the conflict shows that the normalised
  // forms are compared.
  expect_problem(
      service_.call(verb::post, "/api/v1/auth/register", registration("ASHA@example.org")),
      status::conflict, "email_taken");
}

TEST_F(AccountsTest, WrongCredentialsGetOneAnswerWhateverWasWrong) {
  service_.account("asha@example.org");
  const auto wrong_password =
      service_.call(verb::post, "/api/v1/auth/login", login_body("asha@example.org", "wrong one!"));
  const auto unknown_address =
      service_.call(verb::post, "/api/v1/auth/login", login_body("nobody@example.org"));
  // A malformed address must not get a validation error of its own; it is answered like any other
  // failed sign-in.
  const auto not_an_address = service_.call(verb::post, "/api/v1/auth/login", login_body("nobody"));
  for (const auto* response : {&wrong_password, &unknown_address, &not_an_address}) {
    expect_problem(*response, status::unauthorized, "invalid_credentials");
    // Whole bodies are compared, not just the code: any difference in wording would tell the
    // caller which addresses have accounts. The first pass compares the wrong password's answer
    // with itself, and the other two do the work.
    EXPECT_EQ(response->body(), wrong_password.body());
  }
}

TEST_F(AccountsTest, ARefreshTokenWorksOnceAndItsReuseEndsTheWholeSignIn) {
  const auto guest = service_.guest();
  // Builds a chain of three tokens: the guest's own, the one in `first` and the one in `second`.
  // Each refresh spends its token and hands out the next.
  const auto first = refresh(guest.refresh_token);
  ASSERT_EQ(first.result(), status::ok);
  const auto second = refresh(json_of(first).at("refreshToken"));
  ASSERT_EQ(second.result(), status::ok);
  // The newest access token still names the same user, so rotation did not start a new guest.
  EXPECT_EQ(me(json_of(second).at("accessToken")).at("id"), guest.user_id);

  // Someone presents the first token again: the family is revoked, the newest token with it.
  expect_problem(refresh(guest.refresh_token), status::unauthorized);
  // This token was never spent and would have worked a moment ago. It must come after the reuse
  // above, because that reuse is what kills it; tried first, it would simply rotate.
  expect_problem(refresh(json_of(second).at("refreshToken")), status::unauthorized);
  expect_problem(refresh("never-issued"), status::unauthorized);
}

TEST_F(AccountsTest, ARefreshTokenLapsesAfterThirtyDays) {
  // Two sign-ins of the same moment, since a refresh spends the token it was given.
  const auto early = service_.guest();
  const auto guest = service_.guest();
  // Thirty days are 2,592,000 seconds, so the clock now stands at 2,591,999 after both sign-ins.
  service_.clock().advance(std::chrono::days{30} - std::chrono::seconds{1});
  EXPECT_EQ(refresh(early.refresh_token).result(), status::ok) << "one second before, it works";
  service_.clock().advance(std::chrono::seconds{1});
  // At exactly 2,592,000 seconds the token is already dead, so the limit itself is outside its
  // life. This token was never used, which leaves its age as the only reason for the refusal.
  expect_problem(refresh(guest.refresh_token), status::unauthorized);
}

TEST_F(AccountsTest, LogoutEndsOnlyThatSignIn) {
  service_.account("asha@example.org");
  // Two sign-ins of one account, each with a refresh token family of its own.
  const auto here = service_.sign_in("asha@example.org", password);
  const auto there = service_.sign_in("asha@example.org", password);
  EXPECT_EQ(
      service_.call(verb::post, "/api/v1/auth/logout", json{{"refreshToken", here.refresh_token}})
          .result(),
      status::no_content);
  expect_problem(refresh(here.refresh_token), status::unauthorized);
  // Checked after the ended token was presented again, so neither the logout nor that attempt
  // reached the other sign-in.
  EXPECT_EQ(refresh(there.refresh_token).result(), status::ok);
  // An unknown token is no error: the client has forgotten its pair either way.
  EXPECT_EQ(
      service_.call(verb::post, "/api/v1/auth/logout", json{{"refreshToken", "unknown"}}).result(),
      status::no_content);
}

TEST_F(AccountsTest, AnUpgradedGuestKeepsItsIdAndDevices) {
  const auto guest = service_.guest();
  // Registered while the user is still a guest; the same JSON is expected back from the account at
  // the end.
  const auto device = json_of(service_.call(
      verb::post, "/api/v1/devices", json{{"name", "windows computer"}, {"platform", "windows"}},
      guest.access_token));
  ASSERT_EQ(service_
                .call(verb::post, "/api/v1/users/me/upgrade", registration("asha@example.org"),
                      guest.access_token)
                .result(),
            status::ok);
  // The upgrade sends a verification link like a registration does, and signing in by address
  // needs it followed first.
  service_.call(verb::get, "/api/v1/auth/verify-email?token=" +
                               TestService::token_of(service_.last_link_to("asha@example.org")));

  const auto account = service_.sign_in("asha@example.org", password);
  EXPECT_EQ(account.user_id, guest.user_id);
  EXPECT_EQ(me(account.access_token).at("isGuest"), false);
  // Compares the complete list, so the device must be unchanged and must not have been doubled by
  // the upgrade.
  EXPECT_EQ(
      json_of(service_.call(verb::get, "/api/v1/devices", std::nullopt, account.access_token)),
      json::array({device}));
  // The new address is free, so the conflict comes from the user no longer being a guest.
  expect_problem(service_.call(verb::post, "/api/v1/users/me/upgrade",
                               registration("other@example.org"), account.access_token),
                 status::conflict);
}

TEST_F(AccountsTest, UpgradingToATakenAddressChangesNothing) {
  service_.account("asha@example.org");
  const auto guest = service_.guest();
  expect_problem(service_.call(verb::post, "/api/v1/users/me/upgrade",
                               registration("asha@example.org"), guest.access_token),
                 status::conflict, "email_taken");
  // The guest's old access token still works and the user is still a guest, so the refusal came
  // before anything was converted.
  EXPECT_EQ(me(guest.access_token).at("isGuest"), true);
}

TEST_F(AccountsTest, AChangedPasswordSignsOutEveryOtherSignIn) {
  service_.account("asha@example.org");
  const auto here = service_.sign_in("asha@example.org", password);
  const auto there = service_.sign_in("asha@example.org", password);
  // A wrong current password is a bad request here, while at sign-in the same code comes with an
  // unauthorized status.
  expect_problem(
      service_.call(verb::post, "/api/v1/users/me/password",
                    json{{"currentPassword", "not it at all"}, {"newPassword", "battery staple 2"}},
                    here.access_token),
      status::bad_request, "invalid_credentials");
  // The request names no refresh token. The sign-in to keep can be told only from the access
  // token, which is why `here` survives and `there` does not.
  EXPECT_EQ(service_
                .call(verb::post, "/api/v1/users/me/password",
                      json{{"currentPassword", password}, {"newPassword", "battery staple 2"}},
                      here.access_token)
                .result(),
            status::no_content);
  expect_problem(refresh(there.refresh_token), status::unauthorized);
  EXPECT_EQ(refresh(here.refresh_token).result(), status::ok);
  // The old password must stop working, not merely be joined by the new one.
  expect_problem(service_.call(verb::post, "/api/v1/auth/login", login_body("asha@example.org")),
                 status::unauthorized);
  service_.sign_in("asha@example.org", "battery staple 2");
}

TEST_F(AccountsTest, AResetLinkSetsANewPasswordOnceAndSignsOutEverywhere) {
  // This sign-in exists before the reset, so that its end can be seen afterwards.
  const auto before = service_.account("asha@example.org");
  const auto forgot = [this](std::string_view email) {
    return service_.call(verb::post, "/api/v1/auth/forgot-password", json{{"email", email}});
  };
  // The same answer whether or not the address has an account.
  EXPECT_EQ(forgot("asha@example.org").result(), status::no_content);
  // Answering differently for an unknown address would show who has an account.
  EXPECT_EQ(forgot("nobody@example.org").result(), status::no_content);
  const auto link = service_.last_link_to("asha@example.org");
  EXPECT_NE(link.find("/api/v1/auth/reset-password?token="), std::string::npos);

  // The link is a full address while `call` takes a target, so everything before `/api/` is cut
  // off.
  const auto page = service_.call(verb::get, link.substr(link.find("/api/")));
  EXPECT_EQ(page.result(), status::ok);
  // The page must not repeat the token from its address in its own body.
  EXPECT_EQ(page.body().find(TestService::token_of(link)), std::string::npos);

  const json reset{{"token", TestService::token_of(link)}, {"newPassword", "battery staple 2"}};
  // Refused for the password, not for the token. The token must survive this, since the next
  // request uses the same one and has to succeed.
  expect_problem(
      service_.call(verb::post, "/api/v1/auth/reset-password",
                    json{{"token", TestService::token_of(link)}, {"newPassword", "short"}}),
      status::bad_request);
  EXPECT_EQ(service_.call(verb::post, "/api/v1/auth/reset-password", reset).result(),
            status::no_content);
  // Exactly the request that just succeeded; the token is spent, and a spent link is reported with
  // the code for an expired one.
  expect_problem(service_.call(verb::post, "/api/v1/auth/reset-password", reset),
                 status::bad_request, "link_expired");
  // Unlike a password change, a reset keeps no sign-in, because the request comes from none.
  expect_problem(refresh(before.refresh_token), status::unauthorized);
  service_.sign_in("asha@example.org", "battery staple 2");
}

TEST_F(AccountsTest, AnAccountLinkLapsesAfterADay) {
  // Two links of the same moment, since following a link spends it.
  service_.call(verb::post, "/api/v1/auth/register", registration("early@example.org"));
  service_.call(verb::post, "/api/v1/auth/register", registration("asha@example.org"));
  const auto follow = [this](std::string_view email) {
    return service_
        .call(verb::get, "/api/v1/auth/verify-email?token=" +
                             TestService::token_of(service_.last_link_to(email)))
        .result();
  };
  // A day is 86,400 seconds: the first link is followed at 86,399 and the second at exactly
  // 86,400, where it is already dead.
  service_.clock().advance(std::chrono::hours{24} - std::chrono::seconds{1});
  EXPECT_EQ(follow("early@example.org"), status::ok) << "one second before, it works";
  service_.clock().advance(std::chrono::seconds{1});
  EXPECT_EQ(follow("asha@example.org"), status::bad_request);
}

TEST_F(AccountsTest, TwoStepVerificationAsksForAFreshCodeAtEverySignIn) {
  const auto account = service_.account("asha@example.org");
  const auto setup = json_of(service_.call(verb::post, "/api/v1/users/me/mfa/setup", json::object(),
                                           account.access_token));
  const auto key = setup.at("secret").get<std::string>();
  EXPECT_TRUE(setup.at("otpauthUri").get<std::string>().starts_with("otpauth://totp/Corvane:"));
  // The URI must carry the same key as the `secret` field, or an authenticator that reads one
  // would disagree with a user who types in the other.
  EXPECT_NE(setup.at("otpauthUri").get<std::string>().find("secret=" + key), std::string::npos);

  // The refused code leaves the setup pending: the same key enables the second factor in the next
  // request, without another setup.
  expect_problem(service_.call(verb::post, enable_path, mfa_body(service_.code_for(key, 2)),
                               account.access_token),
                 status::bad_request, "mfa_invalid");
  EXPECT_EQ(me(account.access_token).at("mfaEnabled"), false);
  ASSERT_EQ(
      service_.call(verb::post, enable_path, mfa_body(service_.code_for(key)), account.access_token)
          .result(),
      status::no_content);
  EXPECT_EQ(me(account.access_token).at("mfaEnabled"), true);

  // The password was right, but nothing is handed out yet. The separate code tells a client to ask
  // for the authenticator's code and try again.
  expect_problem(service_.call(verb::post, "/api/v1/auth/login", login_body("asha@example.org")),
                 status::unauthorized, "mfa_required");
  // The code that enabled it is used up; the next one works once.
  auto with_code = login_body("asha@example.org");
  // The clock has not moved, so this is the very code that enabled the second factor. Its step is
  // remembered as the last one accepted, which refuses it here.
  with_code["mfaCode"] = service_.code_for(key);
  expect_problem(service_.call(verb::post, "/api/v1/auth/login", with_code), status::unauthorized,
                 "mfa_invalid");
  // Thirty seconds are one TOTP step, so `code_for` now gives a code of a later step than the last
  // accepted one.
  service_.clock().advance(std::chrono::seconds{30});
  with_code["mfaCode"] = service_.code_for(key);
  EXPECT_EQ(service_.call(verb::post, "/api/v1/auth/login", with_code).result(), status::ok);
  // The identical request a second time: the sign-in above used up this step too.
  expect_problem(service_.call(verb::post, "/api/v1/auth/login", with_code), status::unauthorized,
                 "mfa_invalid");

  // Sign-in and turning off share one record of the last step, so a new step is needed before the
  // next code can count.
  service_.clock().advance(std::chrono::seconds{30});
  EXPECT_EQ(
      service_
          .call(verb::post, disable_path, mfa_body(service_.code_for(key)), account.access_token)
          .result(),
      status::no_content);
  EXPECT_EQ(me(account.access_token).at("mfaEnabled"), false);
  // Signs in with the password alone, which shows that the second factor is gone from sign-in as
  // well as from the profile.
  service_.sign_in("asha@example.org", password);
}

TEST_F(AccountsTest, TurningTwoStepVerificationOnOrOffTellsTheOwnerInTheAppAndByEmail) {
  const auto account = service_.account("asha@example.org");
  // Leaves the second factor set up but not enabled; the loop below turns it on with this key.
  const auto key = service_.set_up_authenticator(account);
  // Counted instead of taken as zero, so that mails from making the account do not disturb the
  // total at the end.
  const auto earlier_mails = service_.mails_to("asha@example.org").size();
  struct Change {
    std::string_view path;
    std::string_view title;
    std::string_view body;
  };
  // The order matters, since only an enabled factor can be turned off. So do the times: the clock
  // starts at 09:00 and moves one minute before each change, giving 09:01 and 09:02. Another
  // advance in this test would make the texts wrong.
  const Change changes[] = {
      {enable_path, "Two-step verification was turned on",
       "Two-step verification was turned on for your Corvane account on 2026-12-14 at 09:01 UTC. "
       "Signing in now also asks for a code from the authenticator app set up then. If this was "
       "not you, someone else knows your password: contact Corvane support at once."},
      {disable_path, "Two-step verification was turned off",
       "Two-step verification was turned off for your Corvane account on 2026-12-14 at 09:02 "
       "UTC. Signing in now asks only for your password. If this was not you, change your "
       "password now and turn two-step verification on again."},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.path);
    // A fresh code for each change, since each code is taken once.
    service_.clock().advance(1min);
    // Stops the test on failure, because without a notice the `at(0)` below would throw.
    ASSERT_EQ(
        service_
            .call(verb::post, change.path, mfa_body(service_.code_for(key)), account.access_token)
            .result(),
        status::no_content);
    const auto notice = notifications(account).at(0);
    EXPECT_EQ(notice.at("title"), change.title);
    EXPECT_EQ(notice.at("body"), change.body);
    const auto mail = service_.mails_to("asha@example.org").back();
    EXPECT_EQ(mail.at("subject"), change.title);
    // The mail carries the notification's text word for word, with a line break added at its end.
    EXPECT_EQ(mail.at("body"), std::string(change.body) + "\n");
    EXPECT_FALSE(mail.contains("link")) << "a notice opens nothing";
  }
  // Exactly one notice for each change: neither making the account nor setting up the key leaves
  // one.
  EXPECT_EQ(notifications(account).size(), std::size(changes));
  EXPECT_EQ(service_.mails_to("asha@example.org").size(), earlier_mails + std::size(changes));
}

TEST_F(AccountsTest, TurningTwoStepVerificationOnOrOffAsksForTheCurrentPassword) {
  const auto account = service_.account("asha@example.org");
  const auto key = service_.set_up_authenticator(account);
  struct Fault {
    std::string_view name;
    json password;  // null: not sent
    std::string_view title;
    std::string_view code;
  };
  const Fault faults[] = {
      {"no password", nullptr, "The field 'currentPassword' is required.", ""},
      {"a wrong password", "not it at all", "The current password is not correct.",
       "invalid_credentials"},
  };
  // `on` is the state before the request, and the path is the one that reverses it. The pass with
  // `false` must come first: its closing request enables the factor that the second pass turns
  // off.
  for (const bool on : {false, true}) {
    const auto path = on ? disable_path : enable_path;
    const auto notices_before = notifications(account).size();
    const auto mails_before = service_.mails_to("asha@example.org").size();
    for (const auto& fault : faults) {
      SCOPED_TRACE(std::string(path) + " with " + std::string(fault.name));
      // The code is right in each case, so the password alone can cause the refusal.
      json body{{"code", service_.code_for(key)}};
      // A null stands for leaving the key out altogether, not for sending a null.
      if (!fault.password.is_null()) {
        body["currentPassword"] = fault.password;
      }
      const auto refused = service_.call(verb::post, path, body, account.access_token);
      expect_problem(refused, status::bad_request, fault.code);
      // The default makes a missing title fail the comparison instead of throwing.
      EXPECT_EQ(json_of(refused).value("title", ""), fault.title);
      EXPECT_EQ(me(account.access_token).at("mfaEnabled"), on);
    }
    // A refused attempt changes nothing, so the owner is not told of it.
    EXPECT_EQ(notifications(account).size(), notices_before);
    EXPECT_EQ(service_.mails_to("asha@example.org").size(), mails_before);
    // A refused request did not use up its code: with the password the same code works.
    ASSERT_EQ(
        service_.call(verb::post, path, mfa_body(service_.code_for(key)), account.access_token)
            .result(),
        status::no_content);
    EXPECT_EQ(me(account.access_token).at("mfaEnabled"), !on);
    // The code just accepted is spent. Without a new step the next pass could not end with a
    // working code.
    service_.clock().advance(30s);
  }
}

TEST_F(AccountsTest, AGuestHasNoSecondFactorOrPassword) {
  const auto guest = service_.guest();
  // The codes and passwords are made up and need not be right: a guest is turned away for having
  // no account before any of them could matter.
  const std::pair<std::string_view, json> requests[] = {
      {"/api/v1/users/me/mfa/setup", json::object()},
      {enable_path, mfa_body("123456", "anything")},
      {disable_path, mfa_body("123456", "anything")},
      {"/api/v1/users/me/password",
       json{{"currentPassword", "anything"}, {"newPassword", "battery staple 2"}}},
  };
  for (const auto& [path, body] : requests) {
    SCOPED_TRACE(path);
    expect_problem(service_.call(verb::post, path, body, guest.access_token), status::forbidden,
                   "account_required");
  }
}

TEST_F(AccountsTest, TheSigningKeyAndEverySignInSurviveARestart) {
  const auto guest = service_.guest();
  service_.restart();
  // An access token from before the restart is accepted only if the signing key was kept; a new
  // key would refuse it.
  EXPECT_EQ(me(guest.access_token).at("id"), guest.user_id);
  // The refresh token covers the other half, the record of the sign-in in the store.
  EXPECT_EQ(refresh(guest.refresh_token).result(), status::ok);
}

TEST(AccountsSigningKey, AKeyFileReplacesTheKeptKey) {
  // Declared before the services, so it is destroyed after them and outlives any use of the key
  // file in it.
  test_support::TemporaryFolder keys;
  const auto key_file = keys.write_file("signing.key", std::string(32, 'k'));
  TestService with_file([&key_file](Settings& settings) { settings.signing_key_file = key_file; });
  TestService without_file;
  const auto guest = with_file.guest();
  EXPECT_EQ(
      without_file.call(verb::get, "/api/v1/users/me", std::nullopt, guest.access_token).result(),
      status::unauthorized);
  // One byte shorter than the accepted key of 32 bytes. The service refuses to start with it and
  // does not fall back to the kept key.
  const auto short_file = keys.write_file("short.key", std::string(31, 'k'));
  EXPECT_THROW(
      TestService([&short_file](Settings& settings) { settings.signing_key_file = short_file; }),
      std::runtime_error);
}

}  // namespace
}  // namespace corvane::service
