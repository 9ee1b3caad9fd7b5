#include "domain/notices.hpp"

#include "domain/public_ids.hpp"
#include "domain/tokens.hpp"
#include "store/notifications.hpp"

namespace corvane::service::domain {
namespace {

// "on 2026-12-14 at 09:00 UTC": the time is given in UTC, since the service does not know the
// reader's time zone.
std::string moment_text(TimePoint at) {
  const auto time = utc_text(at);
  return "on " + time.substr(0, 10) + " at " + time.substr(11, 5) + " UTC";
}

}  // namespace

// The row goes through the caller's connection, so undoing that transaction takes the notice with
// it.
void notify(store::Connection& connection, std::string_view user_id, const Notice& notice,
            TimePoint now) {
  store::notifications::insert(connection, {.id = new_identifier(),
                                            .user_id = std::string(user_id),
                                            .title = notice.title,
                                            .body = notice.body,
                                            .created_at = unix_milliseconds(now)});
}

Notice new_sign_in_notice(TimePoint at) {
  return {.title = "New sign-in to your account",
          .body = "Your account was signed in on another computer " + moment_text(at) +
                  ". If this was not you, change your password now."};
}

Notice two_step_on_notice(TimePoint at) {
  // Whoever turned it on holds the authenticator, so the owner cannot undo it alone.
  return {.title = "Two-step verification was turned on",
          .body = "Two-step verification was turned on for your Corvane account " +
                  moment_text(at) +
                  ". Signing in now also asks for a code from the authenticator app set up then. "
                  "If this was not you, someone else knows your password: contact Corvane "
                  "support at once."};
}

Notice two_step_off_notice(TimePoint at) {
  return {.title = "Two-step verification was turned off",
          .body = "Two-step verification was turned off for your Corvane account " +
                  moment_text(at) +
                  ". Signing in now asks only for your password. If this was not you, change "
                  "your password now and turn two-step verification on again."};
}

Notice device_removed_notice(std::string_view device_name, std::string_view public_id) {
  return {.title = "Computer removed",
          .body = "“" + std::string(device_name) + "” (ID " + spaced_public_id(public_id) +
                  ") was removed from your account."};
}

Notice support_reply_notice(std::string_view subject) {
  return {.title = "New reply from support",
          .body = "The support team replied to “" + std::string(subject) +
                  "”. Open Support to read it."};
}

}  // namespace corvane::service::domain
