#pragma once

#include <string>
#include <string_view>

#include "domain/clock.hpp"
#include "store/connection.hpp"

namespace corvane::service::domain {

// A notification as the service words it.
struct Notice {
  std::string title;
  std::string body;
};

// Leaves `notice` for the user, unread, in the caller's transaction.
void notify(store::Connection& connection, std::string_view user_id, const Notice& notice,
            TimePoint now);

// The account signed in while it was already signed in elsewhere.
Notice new_sign_in_notice(TimePoint at);
// Two-step verification of the account was turned on, or off.
Notice two_step_on_notice(TimePoint at);
Notice two_step_off_notice(TimePoint at);
// The owner removed a computer from the account.
Notice device_removed_notice(std::string_view device_name, std::string_view public_id);
// The support team answered in the conversation `subject`.
Notice support_reply_notice(std::string_view subject);

}  // namespace corvane::service::domain
