/*
 * Serves the signed-in user's own account: showing it, turning a guest into a registered account,
 * changing the password and switching two-step verification on or off. Changing the password and
 * switching two-step verification both pass check_current_password first, which reads the user in
 * a transaction of its own. The write transaction that follows therefore loads the user again and
 * checks the account's state on that fresh row. Two-step verification takes two calls: setup_mfa
 * stores a pending secret, and enable_mfa puts it in force once a code proves that the
 * authenticator has it.
 */
#include "api/users.hpp"

#include <nlohmann/json.hpp>

#include "api/account_flows.hpp"
#include "api/api_routes.hpp"
#include "api/records.hpp"
#include "api/request_body.hpp"
#include "api/signed_in.hpp"
#include "http/json_response.hpp"
#include "http/problem.hpp"
#include "security/totp.hpp"
#include "web/byte_encodings.hpp"

namespace corvane::service::api {
namespace {

using boost::beast::http::status;
using boost::beast::http::verb;

// Refuses the request of a guest: what it asks for needs an account.
void require_account(const store::UserRow& user, std::string_view title) {
  // The code "account_required" stays the same whatever the title says, so a client can recognise
  // this case without reading the text.
  if (user.is_guest) {
    throw http::Refusal(status::forbidden, std::string(title), "account_required");
  }
}

constexpr std::string_view two_step_needs_account =
    "Create an account to use two-step verification.";

// Refuses the request unless `password` is the signed-in account's current password; a guest,
// which has none, is refused with `guest_title`. Wrong passwords count as at sign-in, so a stolen
// access token cannot guess the password here instead. Verifying takes a while, so it runs
// before the caller's transaction and outside it.
void check_current_password(const ApiContext& context, const security::AccessClaims& claims,
                            const http::PathParameters& path, std::string_view password,
                            std::string_view guest_title) {
  const auto user = context.store.read(
      [&](store::Connection& connection) { return signed_in_user(claims, connection); });
  // Comes before the attempt is set up, so a guest's request is never counted as a password
  // attempt.
  require_account(user, guest_title);
  // Attempts are tied to both the e-mail address and the client's address. The order matters: a
  // caller who has to wait is refused before the costly verification, and a failure is counted
  // before the refusal is thrown.
  const PasswordAttempt attempt(context, user.email.value_or(""), path.client_address());
  attempt.refuse_while_waiting();
  if (!context.password_hasher.verify(user.password_hash.value_or(""), password)) {
    attempt.count_failure();
    // Not 401: the sign-in itself is fine, only the typed password is wrong.
    throw http::Refusal(status::bad_request, "The current password is not correct.",
                        "invalid_credentials");
  }
  attempt.succeed();
}

// Uses up a code of the authenticator whose key is `secret` (base32), or refuses it.
void accept_code(const ApiContext& context, store::UserRow& user, const std::string& secret,
                 std::string_view code) {
  // `user` can be changed by this call, so it belongs inside the write transaction, with the row
  // stored afterwards, as both callers do.
  if (!use_authenticator_code(context, user, secret, code)) {
    throw http::Refusal(status::bad_request,
                        "The code is not correct. Enter the newest code your authenticator app "
                        "shows.",
                        "mfa_invalid");
  }
}

http::Response me(const ApiContext& context, const http::Request& request,
                  const http::PathParameters&) {
  const auto claims = authenticate(context, request);
  const auto user = context.store.read(
      [&](store::Connection& connection) { return signed_in_user(claims, connection); });
  return http::make_json_response(status::ok, user_record(user));
}

http::Response upgrade(const ApiContext& context, const http::Request& request,
                       const http::PathParameters& path) {
  const auto claims = authenticate(context, request);
  const auto registration = read_registration(RequestBody(request));
  // Counted after the registration has been read, so a body refused there uses up nothing, and
  // before the costly hashing and the mail.
  count_mail_request(context, path.client_address());
  // Hashed outside the transaction, which would otherwise stay open for the whole slow
  // computation.
  auto password_hash = context.password_hasher.hash(registration.password);
  const auto user = context.store.write([&](store::Connection& connection) {
    auto user = signed_in_user(claims, connection);
    // Checked on the row as this transaction sees it: when a guest sends the upgrade twice, the
    // later one finds a registered account and gets 409.
    if (!user.is_guest) {
      throw http::Refusal(status::conflict, "This account is already registered.");
    }
    // Fills in the guest's existing row instead of creating a second user. The row is stored
    // before the verification link is sent.
    apply_registration(connection, user, registration, std::move(password_hash));
    store::users::update(connection, user);
    send_verification_link(context, connection, user);
    return user;
  });
  return http::make_json_response(status::ok, user_record(user));
}

http::Response change_password(const ApiContext& context, const http::Request& request,
                               const http::PathParameters& path) {
  const auto claims = authenticate(context, request);
  const RequestBody body(request);
  const auto current_password = body.text("currentPassword");
  const auto new_password = body.text("newPassword");
  // Comes before the current password is checked, so an unacceptable new password costs neither a
  // counted attempt nor a verification.
  check_new_password(new_password);
  check_current_password(context, claims, path, current_password,
                         "Create an account to set a password.");
  auto password_hash = context.password_hasher.hash(new_password);
  context.store.write([&](store::Connection& connection) {
    auto current = signed_in_user(claims, connection);
    current.password_hash = std::move(password_hash);
    store::users::update(connection, current);
    // Ends the account's other sign-ins, so whoever used the old password elsewhere has to sign in
    // again; the family of the token in this request is kept.
    context.tokens.end_other_sign_ins(connection, current.id, claims.family);
  });
  return http::make_no_content_response();
}

http::Response setup_mfa(const ApiContext& context, const http::Request& request,
                         const http::PathParameters&) {
  const auto claims = authenticate(context, request);
  const auto user = context.store.write([&](store::Connection& connection) {
    auto user = signed_in_user(claims, connection);
    require_account(user, two_step_needs_account);
    // Only a secret already in force blocks the setup. Calling it again before enabling replaces
    // the pending secret, and codes from the earlier one are then no longer accepted by
    // enable_mfa.
    if (user.mfa_secret) {
      throw http::Refusal(status::conflict, "Two-step verification is already on.");
    }
    // Pending only: mfa_secret stays unset, so an abandoned setup does not turn two-step
    // verification on.
    user.mfa_pending_secret = web::base32_encode(security::new_totp_secret());
    store::users::update(connection, user);
    return user;
  });
  nlohmann::json setup;
  setup["secret"] = *user.mfa_pending_secret;
  // The row keeps the key as base32 text, so it is decoded again for the URI, while the client
  // also gets the text itself for typing in.
  setup["otpauthUri"] = security::otpauth_uri(
      web::base32_decode(*user.mfa_pending_secret).value_or(""), user.email.value_or(""));
  return http::make_json_response(status::ok, setup);
}

http::Response enable_mfa(const ApiContext& context, const http::Request& request,
                          const http::PathParameters& path) {
  const auto claims = authenticate(context, request);
  const RequestBody body(request);
  const auto code = body.text("code");
  // A stolen access token alone must not bind the account to someone else's authenticator.
  check_current_password(context, claims, path, body.text("currentPassword"),
                         two_step_needs_account);
  context.store.write([&](store::Connection& connection) {
    auto user = signed_in_user(claims, connection);
    // Also the answer to a second enable, since a successful one clears the pending secret.
    if (!user.mfa_pending_secret) {
      throw http::Refusal(status::conflict, "Set up the authenticator first.");
    }
    // Checked against the pending secret, so the owner has shown a working authenticator before
    // the account depends on it.
    accept_code(context, user, *user.mfa_pending_secret, code);
    user.mfa_secret = std::move(user.mfa_pending_secret);
    // Moving from an optional leaves it set, holding a moved-from string. Without this reset the
    // account would still seem to have a pending setup.
    user.mfa_pending_secret.reset();
    store::users::update(connection, user);
    tell_owner(context, connection, user, domain::two_step_on_notice(context.clock.now()));
  });
  return http::make_no_content_response();
}

http::Response disable_mfa(const ApiContext& context, const http::Request& request,
                           const http::PathParameters& path) {
  const auto claims = authenticate(context, request);
  const RequestBody body(request);
  const auto code = body.text("code");
  // Turning it off takes both the password and a current code, so neither is enough alone.
  check_current_password(context, claims, path, body.text("currentPassword"),
                         two_step_needs_account);
  context.store.write([&](store::Connection& connection) {
    auto user = signed_in_user(claims, connection);
    if (!user.mfa_secret) {
      throw http::Refusal(status::conflict, "Two-step verification is not on.");
    }
    accept_code(context, user, *user.mfa_secret, code);
    user.mfa_secret.reset();
    // The remembered step belongs to the secret just removed and must not carry over to an
    // authenticator set up later.
    user.mfa_last_step.reset();
    store::users::update(connection, user);
    tell_owner(context, connection, user, domain::two_step_off_notice(context.clock.now()));
  });
  return http::make_no_content_response();
}

}  // namespace

// The four routes that hash or verify a password are marked heavy; a new route that does so should
// be marked as well. Guests reach `me` and `upgrade`, while the others refuse them.
void add_users_routes(http::Router& router, const ApiContext& context) {
  add_endpoint(router, context, verb::get, "/api/v1/users/me", me);
  add_endpoint(router, context, verb::post, "/api/v1/users/me/upgrade", upgrade,
               http::Effort::heavy);
  add_endpoint(router, context, verb::post, "/api/v1/users/me/password", change_password,
               http::Effort::heavy);
  add_endpoint(router, context, verb::post, "/api/v1/users/me/mfa/setup", setup_mfa);
  add_endpoint(router, context, verb::post, "/api/v1/users/me/mfa/enable", enable_mfa,
               http::Effort::heavy);
  add_endpoint(router, context, verb::post, "/api/v1/users/me/mfa/disable", disable_mfa,
               http::Effort::heavy);
}

}  // namespace corvane::service::api
