#include "api/account_flows.hpp"

#include <boost/algorithm/string/trim.hpp>
#include <utility>

#include "api/limit_refusals.hpp"
#include "domain/account_rules.hpp"
#include "domain/tokens.hpp"
#include "http/problem.hpp"
#include "security/random.hpp"
#include "security/totp.hpp"
#include "store/account_tokens.hpp"
#include "web/byte_encodings.hpp"

namespace corvane::service::api {
namespace {

using boost::beast::http::status;

// Both limits are counted in characters, not bytes, and are repeated in words in the refusal
// messages below, which must change with them.
constexpr std::size_t shortest_password = 10;
constexpr std::size_t longest_display_name = 80;

[[noreturn]] void refuse(std::string title) {
  throw http::Refusal(status::bad_request, std::move(title));
}

// Issues a one-time link of `purpose` for the user and mails it.
void send_link(const ApiContext& context, store::Connection& connection, const store::UserRow& user,
               store::AccountTokenPurpose purpose, std::string_view path, std::string subject,
               std::string_view text) {
  const auto now = context.clock.now();
  if (context.limits.mails_per_account.take(user.id, now)) {
    return;
  }
  const auto token = security::random_token();
  store::account_tokens::issue(
      connection, domain::token_digest(token), user.id, purpose, domain::unix_milliseconds(now),
      domain::unix_milliseconds(now + context.settings.account_link_lifetime));
  auto link = context.public_url + std::string(path) + "?token=" + token;
  context.outbox.send(domain::Mail{.to = user.email.value_or(""),
                                   .subject = std::move(subject),
                                   .body = std::string(text) + "\n\n" + link + "\n",
                                   .link = std::move(link)},
                      now);
}

}  // namespace

void check_new_password(std::string_view password) {
  // Text whose characters cannot be counted is taken as length 0 and so refused as too short.
  // Exactly 10 characters pass.
  if (domain::character_count(password).value_or(0) < shortest_password) {
    refuse("The password must have at least 10 characters.");
  }
}

Registration read_registration(const RequestBody& body) {
  const auto email = body.text("email");
  if (!domain::is_email_address(email)) {
    refuse("Enter a valid email address.");
  }
  auto password = body.text("password");
  check_new_password(password);
  auto display_name =
      boost::algorithm::trim_copy(body.typed_text("displayName", domain::TextLines::one));
  const auto name_length = domain::character_count(display_name).value_or(0);
  if (name_length == 0 || name_length > longest_display_name) {
    refuse("Enter your name (at most 80 characters).");
  }
  auto country = body.text("country");
  if (!domain::is_country_code(country)) {
    refuse("Choose your country.");
  }
  auto phone = body.optional_text("phone");
  if (phone && !domain::is_e164_phone(*phone)) {
    refuse("Enter the phone number in international form, for example +919876543210.");
  }
  return Registration{.email = domain::normalized_email(email),
                      .password = std::move(password),
                      .display_name = std::move(display_name),
                      .country = std::move(country),
                      .phone = std::move(phone)};
}

void apply_registration(store::Connection& connection, store::UserRow& user,
                        const Registration& registration, std::string password_hash) {
  // Looks up the normalised address from read_registration, so spellings that normalise alike
  // collide. The refusal comes before any field is assigned, leaving `user` untouched on a
  // conflict.
  if (store::users::find_by_email(connection, registration.email)) {
    throw http::Refusal(status::conflict, "An account with this email address already exists.",
                        "email_taken");
  }
  user.email = registration.email;
  user.display_name = registration.display_name;
  user.password_hash = std::move(password_hash);
  user.country = registration.country;
  user.phone = registration.phone;
  // The row keeps its id, so a guest who registers stays the same user and what is tied to that id
  // remains theirs.
  user.is_guest = false;
  user.email_verified = false;
}

void count_mail_request(const ApiContext& context, std::string_view client_address) {
  within(context.limits.mails_per_address, client_address, context.clock.now(), true,
         "Too many emails were asked for from your network.");
}

void send_verification_link(const ApiContext& context, store::Connection& connection,
                            const store::UserRow& user) {
  send_link(context, connection, user, store::AccountTokenPurpose::verify_email,
            "/api/v1/auth/verify-email", "Verify your Corvane email address",
            "Open this link to verify your email address and start using your Corvane account:");
}

void send_reset_link(const ApiContext& context, store::Connection& connection,
                     const store::UserRow& user) {
  send_link(context, connection, user, store::AccountTokenPurpose::reset_password,
            "/api/v1/auth/reset-password", "Reset your Corvane password",
            "Open this link to choose a new password for your Corvane account. If you did not "
            "ask for this, ignore this email:");
}

void tell_owner(const ApiContext& context, store::Connection& connection,
                const store::UserRow& user, const domain::Notice& notice) {
  const auto now = context.clock.now();
  domain::notify(connection, user.id, notice, now);
  context.outbox.send(
      domain::Mail{
          .to = user.email.value_or(""), .subject = notice.title, .body = notice.body + "\n"},
      now);
}

bool use_authenticator_code(const ApiContext& context, store::UserRow& user,
                            std::string_view secret, std::string_view code) {
  auto& wrong_codes = context.limits.wrong_codes_per_account;
  const auto now = context.clock.now();
  // Refused before the code is looked at, so that guessing on cannot find the right one.
  refuse_during(wrong_codes.wait_for(user.id, now), "Too many wrong codes were entered.");
  const auto step = security::match_totp(web::base32_decode(secret).value_or(""), code,
                                         domain::unix_seconds(now), user.mfa_last_step);
  if (!step) {
    wrong_codes.fail(user.id, now);
    return false;
  }
  wrong_codes.clear(user.id);
  user.mfa_last_step = step;
  return true;
}

std::optional<store::UserRow> redeem_link(const ApiContext& context, store::Connection& connection,
                                          std::string_view token,
                                          store::AccountTokenPurpose purpose) {
  // The purpose is part of the lookup, so a verification link cannot be redeemed as a password
  // reset.
  const auto user_id =
      store::account_tokens::redeem(connection, domain::token_digest(token), purpose,
                                    domain::unix_milliseconds(context.clock.now()));
  return user_id ? store::users::find_by_id(connection, *user_id) : std::nullopt;
}

PasswordAttempt::PasswordAttempt(const ApiContext& context, std::string_view email,
                                 std::string client_address)
    : limits_(context.limits),
      now_(context.clock.now()),
      // Texts that are no e-mail address share one count: none of them has an account.
      account_(domain::is_email_address(email) ? domain::normalized_email(email) : ""),
      client_address_(std::move(client_address)) {}

void PasswordAttempt::refuse_while_waiting() const {
  refuse_during(std::max(limits_.sign_in_failures_per_account.wait_for(account_, now_),
                         limits_.sign_in_failures_per_address.wait_for(client_address_, now_)),
                "Too many wrong passwords were entered.");
}

void PasswordAttempt::count_failure() const {
  limits_.sign_in_failures_per_account.fail(account_, now_);
  limits_.sign_in_failures_per_address.fail(client_address_, now_);
}

void PasswordAttempt::succeed() const { limits_.sign_in_failures_per_account.clear(account_); }

}  // namespace corvane::service::api
