/*
 * Turns account events into notifications. The builders only compose text and touch no storage,
 * while `notify` writes a finished Notice as a row, so a caller first builds a notice and then
 * passes it on.
 */
#include "domain/notices.hpp"

#include "domain/public_ids.hpp"
#include "domain/tokens.hpp"
#include "store/notifications.hpp"

namespace corvane::service::domain {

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
  // The time is given in UTC, since the service does not know the reader's time zone.
  const auto time = utc_text(at);
  // The cuts rely on a ten-character date, one separator, then hours and minutes: a text starting
  // 2031-04-05T06:07 yields "2031-04-05" and "06:07".
  return {.title = "New sign-in to your account",
          .body = "Your account was signed in on another computer on " + time.substr(0, 10) +
                  " at " + time.substr(11, 5) +
                  " UTC. If this was not you, change your password now."};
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
