#pragma once

#include <optional>
#include <string>

#include "api/api_context.hpp"
#include "api/request_body.hpp"
#include "domain/notices.hpp"
#include "store/account_tokens.hpp"
#include "store/connection.hpp"
#include "store/users.hpp"

namespace corvane::service::api {

// The record sent to register an account or upgrade a guest, checked field by field.
struct Registration {
  std::string email;  // normalised
  std::string password;
  std::string display_name;
  std::string country;
  std::optional<std::string> phone;
};

// Reads and checks a registration record; a fault is a 400 Refusal naming it.
Registration read_registration(const RequestBody& body);

// Refuses a new password shorter than 10 characters.
void check_new_password(std::string_view password);

// Gives `user` the registration's details as an unverified account, refusing an address
// another account holds; the caller stores the user and then mails the verification link. The
// password was hashed outside the transaction, since hashing takes a while.
void apply_registration(store::Connection& connection, store::UserRow& user,
                        const Registration& registration, std::string password_hash);

// What a typed password counts against when it is wrong: its account's e-mail address (whether
// an account has it or not) and its client's address, wherever the password is typed.
class PasswordAttempt {
 public:
  PasswordAttempt(const ApiContext& context, std::string_view email, std::string client_address);

  // Refuses with 429, before any password is hashed, an attempt whose e-mail address or client
  // failed too often lately; that hash is what the wait saves.
  void refuse_while_waiting() const;
  // Counts a wrong password against both.
  void count_failure() const;
  // A success starts the account afresh; its client's failures stay, as they may have tried
  // other accounts.
  void succeed() const;

 private:
  domain::Limits& limits_;
  domain::TimePoint now_;
  std::string account_;
  std::string client_address_;
};

// Refuses with 429 a client address that asked for too many account e-mails lately. Every
// request that may send one counts, whether or not it does, so the refusal tells nothing about
// which addresses have accounts.
void count_mail_request(const ApiContext& context, std::string_view client_address);

// Mails a fresh verification link, or a password-reset link, to the user's address; an account
// that was sent its fill of e-mails lately is quietly sent nothing.
void send_verification_link(const ApiContext& context, store::Connection& connection,
                            const store::UserRow& user);
void send_reset_link(const ApiContext& context, store::Connection& connection,
                     const store::UserRow& user);

// Tells the owner of a change to the account's security, in the app and by e-mail, in the
// caller's transaction: someone else may have made it.
void tell_owner(const ApiContext& context, store::Connection& connection,
                const store::UserRow& user, const domain::Notice& notice);

// Whether `code` is the current code of the authenticator with the base32 key `secret` and has
// not been used before; an accepted code is marked used on `user`, for the caller to store.
// After too many wrong codes the account waits, refused with 429 wherever it types a code.
bool use_authenticator_code(const ApiContext& context, store::UserRow& user,
                            std::string_view secret, std::string_view code);

// The user whose one-time link of `purpose` carries `token`, using the link up; nothing when the
// link is unknown, used, replaced by a newer one or expired.
std::optional<store::UserRow> redeem_link(const ApiContext& context, store::Connection& connection,
                                          std::string_view token,
                                          store::AccountTokenPurpose purpose);

}  // namespace corvane::service::api
