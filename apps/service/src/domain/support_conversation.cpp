/*
 * Adds messages to a support ticket and keeps its two unread flags in step, one flag for each
 * side. The caller's ticket object is changed in place and then written back, so it matches what
 * was passed to the store. Both functions work on the connection they are given.
 */
#include "domain/support_conversation.hpp"

#include "domain/notices.hpp"
#include "domain/tokens.hpp"

namespace corvane::service::domain {

store::SupportMessageRow add_support_message(store::Connection& connection,
                                             store::SupportTicketRow& ticket, SupportSide side,
                                             std::string author, std::string body,
                                             std::optional<std::string> attachment_id,
                                             TimePoint now) {
  const bool from_staff = side == SupportSide::staff;
  store::SupportMessageRow message{.id = new_identifier(),
                                   .ticket_id = ticket.id,
                                   .from_staff = from_staff,
                                   .author = std::move(author),
                                   .body = std::move(body),
                                   .attachment_id = std::move(attachment_id),
                                   .created_at = unix_milliseconds(now)};
  store::support::insert_message(connection, message);
  // A reply also clears the staff's own flag, since whoever answers has seen the conversation. The
  // status is left alone, so a reply to a closed ticket does not open it.
  if (from_staff) {
    ticket.user_unread = true;
    ticket.staff_unread = false;
    notify(connection, ticket.user_id, support_reply_notice(ticket.subject), now);
  } else {
    // Set whatever the status was, which changes nothing on a ticket that is already open. The
    // user's own unread flag stays as it is.
    ticket.status = support_open;
    ticket.staff_unread = true;
  }
  // Takes the message's time, so the ticket's last change and its newest message carry the same
  // value.
  ticket.updated_at = message.created_at;
  store::support::update_ticket(connection, ticket);
  return message;
}

void mark_support_read(store::Connection& connection, store::SupportTicketRow& ticket,
                       SupportSide side) {
  // A reference, so clearing it below changes the ticket itself before it is written.
  auto& unread = side == SupportSide::staff ? ticket.staff_unread : ticket.user_unread;
  // Reading is frequent, so a ticket already read is not written again.
  if (unread) {
    unread = false;
    store::support::update_ticket(connection, ticket);
  }
}

}  // namespace corvane::service::domain
