/*
 * Creates accounts and guests, signs them in and out, and handles the links mailed to accounts.
 * Guest, login and refresh answer with a token pair, while registration answers only the user, who
 * must prove the email address before login lets them in. Verification and reset links are made in
 * a write transaction and redeemed in a later one. Password hashing is kept outside the
 * transactions, so the slow work does not hold the store.
 */
#include "api/sign_in.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "api/account_flows.hpp"
#include "api/api_routes.hpp"
#include "api/limit_refusals.hpp"
#include "api/records.hpp"
#include "api/request_body.hpp"
#include "domain/account_rules.hpp"
#include "domain/notices.hpp"
#include "http/json_response.hpp"
#include "http/problem.hpp"
#include "store/account_tokens.hpp"
#include "store/refresh_tokens.hpp"

namespace corvane::service::api {
namespace {

using boost::beast::http::field;
using boost::beast::http::status;
using boost::beast::http::verb;

[[noreturn]] void refuse_credentials() {
  // One answer for an unknown address and a wrong password, so neither tells which it was.
  throw http::Refusal(status::unauthorized, "The email address or the password is not correct.",
                      "invalid_credentials");
}

// A guest needs no body and no credentials, so the limit per client address is applied before
// anything is written.
http::Response guest(const ApiContext& context, const http::Request&,
                     const http::PathParameters& path) {
  within(context.limits.guests_per_address, path.client_address(), context.clock.now(), true,
         "Too many guests were started from your network.", "sign in with an account");
  const auto pair = context.store.write([&context](store::Connection& connection) {
    // The row has no email address and no password hash, so the tokens answered here are the
    // guest's way in; login finds nothing to check. Row and sign-in are written in one
    // transaction.
    const store::UserRow user{.id = domain::new_identifier(),
                              .display_name = domain::guest_display_name(),
                              .is_guest = true,
                              .created_at = domain::unix_milliseconds(context.clock.now())};
    store::users::insert(connection, user);
    return context.tokens.sign_in(connection, user);
  });
  return http::make_json_response(status::ok, token_pair_record(pair));
}

http::Response register_account(const ApiContext& context, const http::Request& request,
                                const http::PathParameters& path) {
  // The fields are read and checked first, so a faulty registration is refused before it counts as
  // a mail request or costs a hash.
  const auto registration = read_registration(RequestBody(request));
  count_mail_request(context, path.client_address());
  // The lambda below moves this hash into the user, so it is good for one run only.
  auto password_hash = context.password_hasher.hash(registration.password);
  const auto user = context.store.write([&](store::Connection& connection) {
    store::UserRow user{.id = domain::new_identifier(),
                        .created_at = domain::unix_milliseconds(context.clock.now())};
    // The registration's fields, the hash among them, are filled in before the insert. The link is
    // made after it, in the same transaction, so the user it belongs to already exists.
    apply_registration(connection, user, registration, std::move(password_hash));
    store::users::insert(connection, user);
    send_verification_link(context, connection, user);
    return user;
  });
  return http::make_json_response(status::created, user_record(user));
}

// Checks the second factor of a user who has one, and uses the code up.
void check_second_factor(const ApiContext& context, store::Connection& connection,
                         store::UserRow& user, const std::optional<std::string>& code) {
  // An absent code and an empty one are treated alike. The separate codes let a client tell "ask
  // for a code" (mfa_required) from "the code was wrong" (mfa_invalid).
  if (!code || code->empty()) {
    throw http::Refusal(status::unauthorized, "Enter the code from your authenticator app.",
                        "mfa_required");
  }
  // The secret is dereferenced unchecked, so callers must make sure the user has one, as login
  // does.
  if (!use_authenticator_code(context, user, *user.mfa_secret, *code)) {
    throw http::Refusal(status::unauthorized,
                        "The authenticator code is not correct. Enter the newest code.",
                        "mfa_invalid");
  }
  // Checking the code changes the user in memory; without this update the use would be forgotten
  // and the same code could pass again.
  store::users::update(connection, user);
}

// The order of the checks decides what a caller learns: first the waiting time, then the password,
// then whether the address is verified, and last the second factor. Each later answer is given
// only to someone who passed the earlier ones.
http::Response login(const ApiContext& context, const http::Request& request,
                     const http::PathParameters& path) {
  const RequestBody body(request);
  const auto email = body.text("email");
  const auto password = body.text("password");
  const auto mfa_code = body.optional_text("mfaCode");
  // The attempt is tied to both the email text as sent and the client address. A waiting caller is
  // refused before the lookup and the costly password check.
  const PasswordAttempt attempt(context, email, path.client_address());
  attempt.refuse_while_waiting();
  // Text that is not an email address skips the store and is handled like an unknown account, so
  // it gets the same answer.
  const auto found =
      domain::is_email_address(email) ? context.store.read([&email](store::Connection& connection) {
        return store::users::find_by_email(connection, domain::normalized_email(email));
      })
                                      : std::nullopt;
  // An account without a password takes this path too, since there is no hash to compare with.
  if (!found || !found->password_hash) {
    // The hasher is given the password even though there is nothing to compare it with, so that an
    // unknown address does not stand out by a quicker answer.
    context.password_hasher.verify_nothing(password);
    attempt.count_failure();
    refuse_credentials();
  }
  if (!context.password_hasher.verify(*found->password_hash, password)) {
    attempt.count_failure();
    refuse_credentials();
  }
  // This stands after the password check, so only someone who knows the password learns that the
  // account exists and is unverified. It is not counted as a failed attempt.
  if (!found->email_verified) {
    throw http::Refusal(status::forbidden,
                        "Verify your email address first: open the link we sent to it.",
                        "email_unverified");
  }
  const auto pair = context.store.write([&](store::Connection& connection) {
    // Read again inside the transaction, so that two logins cannot both use one code.
    auto user = store::users::find_by_id(connection, found->id);
    // The account may have been deleted since the first read; the caller then gets the same answer
    // as for an unknown address.
    if (!user) {
      refuse_credentials();
    }
    if (user->mfa_secret) {
      check_second_factor(context, connection, *user, mfa_code);
    }
    // Another sign-in still alive may mean someone else knows the password.
    const auto now = context.clock.now();
    // The question is asked before sign_in below, which would otherwise make the new sign-in count
    // as another live one.
    if (store::refresh_tokens::any_live_of_user(connection, user->id,
                                                domain::unix_milliseconds(now))) {
      domain::notify(connection, user->id, domain::new_sign_in_notice(now), now);
    }
    return context.tokens.sign_in(connection, *user);
  });
  // This is reached only when the whole login has gone through. A missing or wrong second factor
  // throws out of the write first, so a correct password alone does not mark the attempt as a
  // success.
  attempt.succeed();
  return http::make_json_response(status::ok, token_pair_record(pair));
}

// No access token is asked for: the refresh token in the body is the credential, so a client whose
// access token has run out can still call this.
http::Response refresh(const ApiContext& context, const http::Request& request,
                       const http::PathParameters&) {
  const auto refresh_token = RequestBody(request).text("refreshToken");
  // The refusal goes out after the transaction has committed, since refusing a reused token
  // revokes its family.
  const auto pair = context.store.write([&](store::Connection& connection) {
    return context.tokens.refresh(connection, refresh_token);
  });
  if (!pair) {
    throw http::Refusal(status::unauthorized, "Your sign-in has ended. Sign in again.",
                        "refresh_refused");
  }
  return http::make_json_response(status::ok, token_pair_record(*pair));
}

http::Response logout(const ApiContext& context, const http::Request& request,
                      const http::PathParameters&) {
  const auto refresh_token = RequestBody(request).text("refreshToken");
  // The handler looks at no result, so the client gets the same empty answer whether or not the
  // token still belonged to a sign-in.
  context.store.write(
      [&](store::Connection& connection) { context.tokens.sign_out(connection, refresh_token); });
  return http::make_no_content_response();
}

// Mails `send` to the account of the address in the body, if there is one; the answer is the
// same either way, so it tells nobody which addresses have accounts.
template <typename Send>
http::Response mail_account_link(const ApiContext& context, const http::Request& request,
                                 const http::PathParameters& path, Send send) {
  const auto email = RequestBody(request).text("email");
  // The request is counted before the address is looked at, so existing, unknown and malformed
  // addresses all use up the same allowance.
  count_mail_request(context, path.client_address());
  if (domain::is_email_address(email)) {
    context.store.write([&](store::Connection& connection) {
      const auto user = store::users::find_by_email(connection, domain::normalized_email(email));
      // A guest is passed over like a missing account, and the answer stays the same empty one.
      if (user && !user->is_guest) {
        send(connection, *user);
      }
    });
  }
  return http::make_no_content_response();
}

http::Response forgot_password(const ApiContext& context, const http::Request& request,
                               const http::PathParameters& path) {
  return mail_account_link(context, request, path,
                           [&context](store::Connection& connection, const store::UserRow& user) {
                             send_reset_link(context, connection, user);
                           });
}

http::Response resend_verification(const ApiContext& context, const http::Request& request,
                                   const http::PathParameters& path) {
  return mail_account_link(context, request, path,
                           [&context](store::Connection& connection, const store::UserRow& user) {
                             // A verified account gets no second link, and the caller cannot tell,
                             // because the answer is the same.
                             if (!user.email_verified) {
                               send_verification_link(context, connection, user);
                             }
                           });
}

// The small pages behind the links of account e-mails. They load nothing from elsewhere, and
// the token in their address never leaves in a Referer header.
http::StringResponse account_page(status result, std::string_view title, std::string_view main) {
  // Beast writes the HTTP version as a number, so 11 means HTTP/1.1.
  http::StringResponse response{result, 11};
  response.set(field::content_type, "text/html; charset=utf-8");
  // Everything is forbidden first and then opened as far as the pages need: inline script and
  // style because both are written into the page, and connections to the same origin for the reset
  // form's fetch. form-action can stay closed because the script sends the password, not the
  // browser's own form submission.
  response.set("Content-Security-Policy",
               "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
               "connect-src 'self'; form-action 'none'; frame-ancestors 'none'");
  response.set("Referrer-Policy", "no-referrer");
  // The address of these pages can hold a token and the result depends on the moment, so no cache
  // may keep them.
  response.set(field::cache_control, "no-store");
  // Title and main go into the HTML unescaped, so callers must pass only fixed text, as those
  // below do, and never anything taken from a request.
  response.body() = std::string(R"(<!doctype html><html lang="en"><meta charset="utf-8">)") +
                    R"(<meta name="viewport" content="width=device-width, initial-scale=1">)" +
                    "<title>" + std::string(title) + " - Corvane</title>" +
                    "<style>body{font:16px/1.5 system-ui,sans-serif;max-width:32rem;margin:4rem "
                    "auto;padding:0 1rem;color:#1b1f24}input,button{font:inherit;padding:.4rem}"
                    "</style><main><h1>" +
                    std::string(title) + "</h1>" + std::string(main) + "</main></html>";
  // This sets the length header from the body, so it has to come after the body is complete.
  response.prepare_payload();
  return response;
}

http::Response verify_email(const ApiContext& context, const http::Request& request,
                            const http::PathParameters&) {
  // A missing token becomes an empty text and goes through redeem_link like any other, so there is
  // one failure path instead of two.
  const auto token = http::query_parameter(request.target(), "token").value_or("");
  const bool verified = context.store.write([&](store::Connection& connection) {
    // Redeeming the link and marking the address verified share one transaction, so a link is not
    // used up without its effect.
    auto user = redeem_link(context, connection, token, store::AccountTokenPurpose::verify_email);
    if (!user) {
      return false;
    }
    user->email_verified = true;
    store::users::update(connection, *user);
    return true;
  });
  // The link is opened in a browser, so a failure is also answered with a readable page rather
  // than a thrown refusal.
  if (!verified) {
    return account_page(status::bad_request, "This link is no longer valid",
                        "<p>It was already used, has expired or was replaced by a newer one. Ask "
                        "for a new verification email from the Corvane sign-in window.</p>");
  }
  return account_page(status::ok, "Email address verified",
                      "<p>You can sign in to Corvane now.</p>");
}

// The form is shown whatever the token is; it is judged only when the new password is sent. The
// relative fetch resolves from /api/v1/auth/reset-password to that same path, where the POST route
// answers. On failure the script shows the title of the JSON refusal as plain text.
http::Response reset_password_page(const ApiContext&, const http::Request&,
                                   const http::PathParameters&) {
  // The token stays in the address and is read by the script, so no client text is ever
  // written into the page.
  return account_page(status::ok, "Choose a new password", R"(
<form id="reset"><p><label>New password (10+ characters)<br>
<input type="password" name="password" minlength="10" required autocomplete="new-password"></label></p>
<p><button>Set the new password</button></p></form><p id="message" role="status"></p>
<script>
document.getElementById('reset').addEventListener('submit', async (event) => {
  event.preventDefault();
  const message = document.getElementById('message');
  const token = new URLSearchParams(location.search).get('token') ?? '';
  try {
    const response = await fetch('reset-password', {
      method: 'POST',
      headers: {'Content-Type': 'application/json'},
      body: JSON.stringify({token, newPassword: event.target.password.value}),
    });
    message.textContent = response.ok
      ? 'Your password has been changed. You can sign in to Corvane now.'
      : (await response.json()).title;
  } catch {
    message.textContent = 'The Corvane service cannot be reached. Try again.';
  }
});
</script>)");
}

http::Response reset_password(const ApiContext& context, const http::Request& request,
                              const http::PathParameters&) {
  const RequestBody body(request);
  const auto token = body.text("token");
  const auto new_password = body.text("newPassword");
  // The password is checked before the link is redeemed, so one that breaks the rules does not use
  // up the link and the user can try again.
  check_new_password(new_password);
  auto password_hash = context.password_hasher.hash(new_password);
  const bool reset = context.store.write([&](store::Connection& connection) {
    auto user = redeem_link(context, connection, token, store::AccountTokenPurpose::reset_password);
    if (!user) {
      return false;
    }
    user->password_hash = std::move(password_hash);
    // The link arrived at the address, which proves it as well as a verification link would.
    user->email_verified = true;
    store::users::update(connection, *user);
    // Ending the sign-ins in the same transaction as the change means that whoever signed in with
    // the old password does not stay signed in.
    context.tokens.end_sign_ins(connection, user->id);
    return true;
  });
  // The lambda reports failure as false, and the refusal is thrown only once the transaction is
  // over.
  if (!reset) {
    throw http::Refusal(status::bad_request,
                        "This reset link has expired or was already used. Ask for a new one.",
                        "link_expired");
  }
  return http::make_no_content_response();
}

}  // namespace

// The three routes marked heavy are the ones that hash or check a password. The address
// reset-password has two handlers: GET shows the form and POST carries it out.
void add_sign_in_routes(http::Router& router, const ApiContext& context) {
  add_endpoint(router, context, verb::post, "/api/v1/auth/guest", guest);
  add_endpoint(router, context, verb::post, "/api/v1/auth/register", register_account,
               http::Effort::heavy);
  add_endpoint(router, context, verb::post, "/api/v1/auth/login", login, http::Effort::heavy);
  add_endpoint(router, context, verb::post, "/api/v1/auth/refresh", refresh);
  add_endpoint(router, context, verb::post, "/api/v1/auth/logout", logout);
  add_endpoint(router, context, verb::post, "/api/v1/auth/forgot-password", forgot_password);
  add_endpoint(router, context, verb::post, "/api/v1/auth/resend-verification",
               resend_verification);
  add_endpoint(router, context, verb::get, "/api/v1/auth/verify-email", verify_email);
  add_endpoint(router, context, verb::get, "/api/v1/auth/reset-password", reset_password_page);
  add_endpoint(router, context, verb::post, "/api/v1/auth/reset-password", reset_password,
               http::Effort::heavy);
}

}  // namespace corvane::service::api
