// The limits against guessing and flooding, at their defaults: failed sign-ins wait longer and
// longer, wrong authenticator codes likewise, and new guests and account e-mails are rationed
// per client address and per account. Each test stands for several clients by calling from
// several loopback addresses.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "test_service.hpp"

namespace corvane::service {
namespace {

using namespace std::chrono_literals;
using boost::asio::ip::make_address;
using boost::beast::http::field;
using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;
using test_support::ClientResponse;
using test_support::expect_problem;
using test_support::SignedIn;
using test_support::TestService;

// Must match the password that the `account` helper of the test service registers with, since the
// tests sign in with it and expect success.
constexpr std::string_view password = "correct horse 1";
constexpr std::string_view wrong_password = "not the password";
// Failed sign-ins and wrong codes that cost nothing before each further one waits.
constexpr int free_failures = 5;
// The loops below run with `<=`, so they make one failure more than the free ones: 21 failures are
// answered as plain wrong credentials, and the 21st starts the first wait, which shows on the next
// try.
constexpr int free_failures_per_address = 20;

// `here` is the default client of the helpers below. `elsewhere` has its own count per address, so
// a test can tell a limit on the account from a limit on the client.
const boost::asio::ip::address here = make_address("127.0.0.2");
const boost::asio::ip::address elsewhere = make_address("127.0.0.3");

// What a person sees of a refusal, with the wait it asks for.
struct Answer {
  // Plain number rather than `status`, filled from `result_int()`, so failure messages print 429
  // and not an enumerator.
  unsigned status;
  std::string title;
  std::string code;
  // Empty when the response has no Retry-After header. The default lets an expected answer leave
  // it out, which then demands that the response asks for no wait.
  std::string retry_after{};

  // Compares all four members, so a single EXPECT_EQ checks the status, the wording, the code and
  // the header together.
  bool operator==(const Answer&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages; without it a
// mismatch would be shown as raw bytes.
void PrintTo(const Answer& answer, std::ostream* out) {
  *out << answer.status << " \"" << answer.title << "\" " << answer.code << " (Retry-After "
       << answer.retry_after << ")";
}

// Parses without exceptions: a body that is empty or not JSON becomes a discarded value, which is
// no object, so title and code stay empty and the comparison fails readably instead of throwing.
// Beast likewise gives an empty string for a missing header.
Answer answer_of(const ClientResponse& response) {
  const auto body = nlohmann::json::parse(response.body(), nullptr, false);
  return {.status = response.result_int(),
          .title = body.is_object() ? body.value("title", "") : "",
          .code = body.is_object() ? body.value("code", "") : "",
          .retry_after = std::string(response[field::retry_after])};
}

// The wait is passed twice because the sentence and the header differ: the sentence rounds long
// waits up to minutes, as in "3 minutes", while Retry-After gives the exact seconds, as in "128".
Answer too_many_wrong_passwords(std::string_view wait, std::string_view retry_after) {
  return {.status = 429,
          .title = "Too many wrong passwords were entered. Try again in " + std::string(wait) + ".",
          .code = "rate_limited",
          .retry_after = std::string(retry_after)};
}

// Leaves `retry_after` empty, so comparing with this also proves that the failed sign-in was
// answered without asking for a wait.
const Answer wrong_credentials{.status = 401,
                               .title = "The email address or the password is not correct.",
                               .code = "invalid_credentials"};

class LimitsTest : public ::testing::Test {
 protected:
  // Calls that name no address all come from `here` and add up in that one client's count as well
  // as in the account's.
  ClientResponse log_in(std::string_view email, std::string_view with_password,
                        const boost::asio::ip::address& from = here) {
    return service_.call(verb::post, "/api/v1/auth/login",
                         json{{"email", email}, {"password", with_password}}, {}, from);
  }
  ClientResponse ask_for_mail(std::string_view which, std::string_view email,
                              const boost::asio::ip::address& from = here) {
    return service_.call(verb::post, "/api/v1/auth/" + std::string(which), json{{"email", email}},
                         {}, from);
  }
  // How many e-mails the service has sent to `email`.
  std::size_t mails_to(std::string_view email) { return service_.mails_to(email).size(); }
  // Sets up an authenticator for the account and answers its key; with `enable`, turns
  // two-step verification on with it and waits for the next code.
  std::string authenticator_of(const SignedIn& account, bool enable) {
    // The key has to be set up before a code can be made from it, and enabling needs the current
    // password as well. Without `enable` the authenticator stays pending, ready for a test that
    // calls the enable endpoint itself. The clock step moves time for the whole service, so codes
    // should be made just before they are sent.
    const auto key = service_.set_up_authenticator(account);
    if (enable) {
      EXPECT_EQ(service_
                    .call(verb::post, "/api/v1/users/me/mfa/enable",
                          json{{"code", service_.code_for(key)}, {"currentPassword", password}},
                          account.access_token)
                    .result(),
                status::no_content);
      service_.clock().advance(30s);
    }
    return key;
  }

  // Every limit at its default, not the room the other tests are given.
  TestService service_{[](Settings& settings) { settings.api.limits = {}; }};
};

TEST_F(LimitsTest, FailedSignInsWaitTwiceAsLongEachTimeAndASuccessStartsAfresh) {
  service_.account("asha@example.org");
  // Six failures: five free ones and a sixth that starts the first wait. The sixth is still
  // answered with 401, because a failure delays the try after it and not itself.
  for (int failure = 0; failure <= free_failures; ++failure) {
    EXPECT_EQ(answer_of(log_in("asha@example.org", wrong_password)), wrong_credentials) << failure;
  }
  // Even the right password waits now, since it is refused before it is checked.
  EXPECT_EQ(answer_of(log_in("asha@example.org", password)),
            too_many_wrong_passwords("1 second", "1"));
  // The wait is over after exactly its second. The next failure is the seventh and doubles the
  // wait to 2 seconds; the refused try in between did not lengthen it.
  service_.clock().advance(1s);
  EXPECT_EQ(answer_of(log_in("asha@example.org", wrong_password)), wrong_credentials);
  service_.server().run_upkeep();
  EXPECT_EQ(answer_of(log_in("ASHA@example.org", password)),
            too_many_wrong_passwords("2 seconds", "2"))
      << "the address counts however it is written, and upkeep forgets none of it";
  service_.clock().advance(2s);
  EXPECT_EQ(log_in("asha@example.org", password).result(), status::ok);

  // The success cleared the account's count, so its free failures are there again.
  for (int failure = 0; failure <= free_failures; ++failure) {
    // These six failures come from a second client, far below the twenty an address has free, so
    // the wait that follows can come only from the account's count starting again at zero.
    EXPECT_EQ(answer_of(log_in("asha@example.org", wrong_password, elsewhere)), wrong_credentials);
  }
  EXPECT_EQ(answer_of(log_in("asha@example.org", password, elsewhere)),
            too_many_wrong_passwords("1 second", "1"));
}

TEST_F(LimitsTest, WrongCurrentPasswordsInTheSettingsCountAsFailedSignIns) {
  // Someone holding a stolen access token guesses the password where the settings ask for it:
  // each place counts against the account's one allowance, so none of them starts it afresh.
  const auto asha = service_.account("asha@example.org");
  // One body serves all three endpoints: it carries the fields that each of them reads, so the
  // typed password is the one thing that varies between calls.
  const auto settings_call = [&](std::string_view path, std::string_view typed) {
    return service_.call(
        verb::post, "/api/v1/users/me/" + std::string(path),
        json{{"currentPassword", typed}, {"newPassword", "a new horse 2"}, {"code", "000000"}},
        asha.access_token, here);
  };
  // A signed-in user gets 400 here and not the 401 of a failed sign-in, though both carry the same
  // code.
  const Answer wrong_current{.status = 400,
                             .title = "The current password is not correct.",
                             .code = "invalid_credentials"};
  const std::vector<std::string> paths{"password", "mfa/enable", "mfa/disable"};
  for (int failure = 0; failure <= free_failures; ++failure) {
    // The six failures rotate over the three paths, two for each: 0 and 3 go to "password", 1 and
    // 4 to "mfa/enable", 2 and 5 to "mfa/disable". No path reaches five by itself, so the wait
    // below proves a shared count.
    const auto& path = paths[static_cast<std::size_t>(failure) % paths.size()];
    EXPECT_EQ(answer_of(settings_call(path, wrong_password)), wrong_current) << path;
  }
  for (const auto& path : paths) {
    // Each of the three refusals still asks for 1 second, so a refused try does not count as a
    // further failure.
    EXPECT_EQ(answer_of(settings_call(path, password)), too_many_wrong_passwords("1 second", "1"))
        << path;
  }
  // Signing in from another address waits too, which shows that the settings and the sign-in share
  // the count and that it belongs to the account.
  EXPECT_EQ(answer_of(log_in("asha@example.org", password, elsewhere)),
            too_many_wrong_passwords("1 second", "1"));
  service_.clock().advance(1s);
  // This changes the account's password to the new one in the body, so a later step that relied on
  // `password` would fail.
  EXPECT_EQ(settings_call("password", password).result(), status::no_content);
}

TEST_F(LimitsTest, TheWaitDoublesUpToAQuarterOfAnHourAndFailuresAreForgivenInTime) {
  service_.account("asha@example.org");
  // Expects 401 and not 429, so each call also proves that the wait before it had run out.
  const auto fail = [this] {
    EXPECT_EQ(answer_of(log_in("asha@example.org", wrong_password)), wrong_credentials);
  };
  // Stops one short of the other loops, at the five free failures, because the first row of the
  // table below makes the sixth.
  for (int failure = 0; failure < free_failures; ++failure) {
    fail();
  }
  // Each failure as soon as the last wait is over; the right password shows the wait.
  struct Wait {
    std::string title;
    std::string retry_after;
  };
  // The seconds double from 1 to 512; the next step would be 1024 and is cut to 900, and the
  // repeated row shows that the cap holds. The words round up to whole minutes once past 64
  // seconds: 128 seconds are a little over 2 minutes, so "3 minutes". With the five free ones this
  // makes 17 failures from `here`, below the twenty free per address, so every wait shown is the
  // account's.
  for (const auto& [title, retry_after] : std::vector<Wait>{{"1 second", "1"},
                                                            {"2 seconds", "2"},
                                                            {"4 seconds", "4"},
                                                            {"8 seconds", "8"},
                                                            {"16 seconds", "16"},
                                                            {"32 seconds", "32"},
                                                            {"64 seconds", "64"},
                                                            {"3 minutes", "128"},
                                                            {"5 minutes", "256"},
                                                            {"9 minutes", "512"},
                                                            {"15 minutes", "900"},
                                                            {"15 minutes", "900"}}) {
    fail();
    EXPECT_EQ(answer_of(log_in("asha@example.org", password)),
              too_many_wrong_passwords(title, retry_after));
    // Advances by exactly the announced time. If the service waited even a second longer than it
    // says, the next `fail` would get 429.
    service_.clock().advance(std::chrono::seconds{std::stoi(retry_after)});
  }
  // Left alone for long enough, every failure is forgiven: the free ones are free again.
  service_.clock().advance(24h);
  service_.server().run_upkeep();
  // Five failures and then a success without a wait show that the count is back at zero: with a
  // single old failure left, the fifth would act as the sixth and the right password would be
  // refused.
  for (int failure = 0; failure < free_failures; ++failure) {
    fail();
  }
  EXPECT_EQ(log_in("asha@example.org", password).result(), status::ok);
}

TEST_F(LimitsTest, AnAddressWithoutAnAccountIsLimitedExactlyLikeOneWithAnAccount) {
  service_.account("asha@example.org");
  struct Guess {
    std::string email;
    boost::asio::ip::address from;
  };
  // Each guess has an address of its own, so no row adds to another's count per client. The last
  // one is not even a valid e-mail address and must still be treated alike, or the answers would
  // tell which accounts exist.
  const std::vector<Guess> guesses{{"asha@example.org", here},
                                   {"nobody@example.org", elsewhere},
                                   {"no address at all", make_address("127.0.0.4")}};
  std::vector<std::vector<Answer>> answers(guesses.size());
  // Eight tries per guess without moving the clock: indexes 0 to 5 are wrong credentials, 6 and 7
  // are refusals. Taking the guesses in turn keeps their histories in step.
  for (int attempt = 0; attempt < free_failures + 3; ++attempt) {
    for (std::size_t index = 0; index < guesses.size(); ++index) {
      answers[index].push_back(
          answer_of(log_in(guesses[index].email, wrong_password, guesses[index].from)));
    }
  }
  // Pins the first guess's answers to known values; otherwise three equally mistaken histories
  // would pass the comparison below.
  EXPECT_EQ(answers[0][free_failures], wrong_credentials);
  EXPECT_EQ(answers[0][free_failures + 1], too_many_wrong_passwords("1 second", "1"));
  for (std::size_t index = 1; index < guesses.size(); ++index) {
    EXPECT_EQ(answers[index], answers[0]) << guesses[index].email;
  }
}

TEST_F(LimitsTest, FailedSignInsAreCountedPerClientAddressAcrossAccounts) {
  service_.account("asha@example.org");
  // One try at each of many addresses: no account is tried often, but the client is.
  for (int failure = 0; failure <= free_failures_per_address; ++failure) {
    // These addresses have no accounts, yet each failure counts against the client. Every e-mail
    // is used once, so no count per account comes near its limit.
    EXPECT_EQ(answer_of(log_in("user" + std::to_string(failure) + "@example.org", wrong_password)),
              wrong_credentials);
  }
  EXPECT_EQ(answer_of(log_in("asha@example.org", password)),
            too_many_wrong_passwords("1 second", "1"));
  // The account itself has no failures, so the right password works at once from a client that has
  // none either.
  EXPECT_EQ(log_in("asha@example.org", password, elsewhere).result(), status::ok);
  // A success elsewhere clears the account, not the busy client.
  EXPECT_EQ(answer_of(log_in("asha@example.org", password)),
            too_many_wrong_passwords("1 second", "1"));
}

TEST_F(LimitsTest, WrongAuthenticatorCodesAreLimitedPerAccountWhereverTheyAreTyped) {
  // One place that takes a code: how to send it there, the answer to a wrong one, and the status
  // that accepts a right one.
  struct CodeCheck {
    std::string name;
    // Sends `code` where this check takes it.
    std::function<ClientResponse(const std::string& code)> send;
    Answer wrong;
    status accepted;
  };
  const Answer wrong_at_sign_in{
      .status = 401,
      .title = "The authenticator code is not correct. Enter the newest code.",
      .code = "mfa_invalid"};
  const Answer wrong_in_settings{.status = 400,
                                 .title =
                                     "The code is not correct. Enter the newest code your "
                                     "authenticator app shows.",
                                 .code = "mfa_invalid"};
  // A separate account for each check, so that the failures of one do not use up the allowance of
  // the next.
  const auto signing_in = service_.account("sign-in@example.org");
  const auto enabling = service_.account("enable@example.org");
  const auto disabling = service_.account("disable@example.org");
  const auto sign_in_key = authenticator_of(signing_in, true);
  // Left pending, since the "enable" check is the call that turns it on. The other two need
  // two-step verification running already.
  const auto enable_key = authenticator_of(enabling, false);
  const auto disable_key = authenticator_of(disabling, true);
  // Returns a sender bound to one account and action. It keeps a reference to the account, so the
  // accounts must be locals that outlive `checks`, not temporaries.
  const auto settings_call = [this](const SignedIn& account, std::string_view action) {
    return [this, &account, action](const std::string& code) {
      return service_.call(verb::post, "/api/v1/users/me/mfa/" + std::string(action),
                           json{{"code", code}, {"currentPassword", password}},
                           account.access_token);
    };
  };
  const std::vector<CodeCheck> checks{
      {"sign-in",
       [this](const std::string& code) {
         return service_.call(
             verb::post, "/api/v1/auth/login",
             json{{"email", "sign-in@example.org"}, {"password", password}, {"mfaCode", code}});
       },
       wrong_at_sign_in, status::ok},
      {"enable", settings_call(enabling, "enable"), wrong_in_settings, status::no_content},
      {"disable", settings_call(disabling, "disable"), wrong_in_settings, status::no_content},
  };
  const std::vector<std::string> keys{sign_in_key, enable_key, disable_key};
  for (std::size_t index = 0; index < checks.size(); ++index) {
    const auto& check = checks[index];
    for (int failure = 0; failure <= free_failures; ++failure) {
      // The second argument makes `code_for` give a code that the service refuses. The password is
      // right in every call, so these count as wrong codes and not as failed passwords.
      EXPECT_EQ(answer_of(check.send(service_.code_for(keys[index], 3))), check.wrong)
          << check.name;
    }
    // The right code waits too, so that guessing on cannot find it.
    EXPECT_EQ(answer_of(check.send(service_.code_for(keys[index]))),
              (Answer{.status = 429,
                      .title = "Too many wrong codes were entered. Try again in 1 second.",
                      .code = "rate_limited",
                      .retry_after = "1"}))
        << check.name;
  }
  // One step serves all three accounts, because the clock stood still while their waits began. The
  // codes are made anew afterwards, in case the second crosses into the next code's time.
  service_.clock().advance(1s);
  for (std::size_t index = 0; index < checks.size(); ++index) {
    EXPECT_EQ(checks[index].send(service_.code_for(keys[index])).result(), checks[index].accepted)
        << checks[index].name;
  }
}

TEST_F(LimitsTest, NewGuestsAreLimitedPerClientAddress) {
  const auto new_guest = [this](const boost::asio::ip::address& from) {
    return service_.call(verb::post, "/api/v1/auth/guest", std::nullopt, {}, from);
  };
  // Thirty guests use up the client's allowance with the clock standing still. ASSERT ends the
  // test at the first refusal instead of repeating it for every guest left.
  for (int guest = 0; guest < 30; ++guest) {
    ASSERT_EQ(new_guest(here).result(), status::ok) << guest;
  }
  const auto refused = new_guest(here);
  EXPECT_EQ(answer_of(refused),
            (Answer{.status = 429,
                    .title = "Too many guests were started from your network. Try again in 2 "
                             "minutes, or sign in with an account.",
                    .code = "rate_limited",
                    .retry_after = "120"}));
  EXPECT_EQ(new_guest(elsewhere).result(), status::ok);
  // The allowance comes back one guest at a time, every 2 minutes, which makes 30 an hour. So one
  // more guest is let in here and the next is refused again.
  service_.clock().advance(2min);
  service_.server().run_upkeep();
  EXPECT_EQ(new_guest(here).result(), status::ok);
  expect_problem(new_guest(here), status::too_many_requests, "rate_limited");
}

// Behind a load balancer every request comes from its address; the clients it names count.
TEST(LimitsBehindAProxyTest, CountTheClientsTheProxyNames) {
  // Builds its own service instead of using the fixture, as it needs `here` entered as a proxy and
  // an allowance of one guest, so that the second guest of any client is already refused.
  TestService service([](Settings& settings) {
    settings.trusted_proxies = {here};
    settings.api.limits.guests_per_address.events = 1;
  });
  const auto new_guest = [&service](const boost::asio::ip::address& from, const char* client) {
    // Opens a connection of its own from the given address, because the test has to set the
    // X-Forwarded-For header.
    test_support::Client connection(service.server().local_endpoint(), from);
    return connection
        .request(verb::post, "/api/v1/auth/guest", std::nullopt, {{"X-Forwarded-For", client}})
        .result();
  };
  // All three requests come from the proxy's address. The second is refused because it names the
  // same client again, and the third passes because it names a new one.
  EXPECT_EQ(new_guest(here, "203.0.113.7"), status::ok);
  EXPECT_EQ(new_guest(here, "203.0.113.7"), status::too_many_requests);
  EXPECT_EQ(new_guest(here, "203.0.113.8"), status::ok);
  // Anyone else is counted by their own address, whatever they claim.
  EXPECT_EQ(new_guest(elsewhere, "203.0.113.9"), status::ok);
  EXPECT_EQ(new_guest(elsewhere, "203.0.113.10"), status::too_many_requests);
}

TEST_F(LimitsTest, AnAccountIsMailedAFewTimesAnHourAndThenQuietlyNothing) {
  service_.account("asha@example.org");
  ASSERT_EQ(mails_to("asha@example.org"), 1U) << "the verification link";
  // Each from another client, so that only the account's own limit counts.
  for (int request = 0; request < 6; ++request) {
    const auto from = make_address("127.0.1." + std::to_string(request + 1));
    for (const auto* email : {"asha@example.org", "nobody@example.org"}) {
      // All twelve requests get the same 204, whether a mail goes out, the account's limit holds
      // it back or no account exists, so the answer reveals none of this.
      EXPECT_EQ(ask_for_mail("forgot-password", email, from).result(), status::no_content);
    }
  }
  // Five in all: the verification link and four of the six links asked for. The last two requests
  // were answered as usual but sent nothing.
  EXPECT_EQ(mails_to("asha@example.org"), 5U);
  // Twelve minutes, a fifth of an hour, bring back one mail.
  service_.clock().advance(12min);
  EXPECT_EQ(ask_for_mail("forgot-password", "asha@example.org").result(), status::no_content);
  EXPECT_EQ(mails_to("asha@example.org"), 6U);
}

TEST_F(LimitsTest, AccountMailsAreLimitedPerClientAddressWhetherOrNotTheAddressHasAnAccount) {
  // An unverified account, which resend-verification mails.
  ASSERT_EQ(service_
                .call(verb::post, "/api/v1/auth/register",
                      json{{"email", "asha@example.org"},
                           {"password", password},
                           {"displayName", "Asha Rao"},
                           {"country", "IN"}},
                      {}, elsewhere)
                .result(),
            status::created);
  // Twenty requests, ten to each endpoint, use up one allowance that both share. Each names
  // another e-mail address, so no limit per account plays a part.
  for (int request = 0; request < 20; ++request) {
    EXPECT_EQ(ask_for_mail(request % 2 == 0 ? "forgot-password" : "resend-verification",
                           "user" + std::to_string(request) + "@example.org")
                  .result(),
              status::no_content);
  }
  // One request comes back every 3 minutes, which makes 20 an hour. Unlike the limit per account,
  // this one is told to the client, since it says nothing about any account.
  const Answer too_many_mails{.status = 429,
                              .title =
                                  "Too many emails were asked for from your network. Try "
                                  "again in 3 minutes.",
                              .code = "rate_limited",
                              .retry_after = "180"};
  for (const auto* which : {"forgot-password", "resend-verification"}) {
    for (const auto* email : {"asha@example.org", "nobody@example.org"}) {
      EXPECT_EQ(answer_of(ask_for_mail(which, email)), too_many_mails) << which << " " << email;
    }
  }
  // Registering, or upgrading a guest, mails a link too, so a limited client does neither.
  const json registration{{"email", "new@example.org"},
                          {"password", password},
                          {"displayName", "Asha Rao"},
                          {"country", "IN"}};
  EXPECT_EQ(answer_of(service_.call(verb::post, "/api/v1/auth/register", registration, {}, here)),
            too_many_mails);
  const auto guest = service_.guest();
  EXPECT_EQ(answer_of(service_.call(verb::post, "/api/v1/users/me/upgrade", registration,
                                    guest.access_token, here)),
            too_many_mails);
  EXPECT_EQ(mails_to("new@example.org"), 0U);
  // The same registration succeeds from another client, so the two refusals above left nothing
  // behind that would stand in its way.
  EXPECT_EQ(
      service_.call(verb::post, "/api/v1/auth/register", registration, {}, elsewhere).result(),
      status::created);
  EXPECT_EQ(ask_for_mail("resend-verification", "asha@example.org", elsewhere).result(),
            status::no_content);
  // The link from registering and the one resent just now; the refused requests in between sent
  // none.
  EXPECT_EQ(mails_to("asha@example.org"), 2U);
}

}  // namespace
}  // namespace corvane::service
