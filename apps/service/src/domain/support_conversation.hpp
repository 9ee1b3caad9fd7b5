#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "domain/clock.hpp"
#include "store/connection.hpp"
#include "store/support.hpp"

namespace corvane::service::domain {

// The two sides of a support conversation.
enum class SupportSide { user, staff };

// The states of a conversation: the staff close it, and a message from its user opens it again.
inline constexpr std::string_view support_open = "open";
inline constexpr std::string_view support_closed = "closed";

// The most characters a message or reply holds.
inline constexpr std::size_t longest_support_text = 4000;

// How the staff sign a reply unless they name someone.
inline constexpr std::string_view support_team = "Support team";

// Adds a message from `side` to `ticket` in the caller's transaction and writes the ticket back:
// a message from the user opens a closed conversation again and is unread for the staff; a reply
// from the staff is unread for the user, who is also left a notification.
store::SupportMessageRow add_support_message(store::Connection& connection,
                                             store::SupportTicketRow& ticket, SupportSide side,
                                             std::string author, std::string body,
                                             std::optional<std::string> attachment_id,
                                             TimePoint now);

// Marks `ticket` read by `side` and writes it back.
void mark_support_read(store::Connection& connection, store::SupportTicketRow& ticket,
                       SupportSide side);

}  // namespace corvane::service::domain
