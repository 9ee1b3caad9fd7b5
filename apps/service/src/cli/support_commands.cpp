#include "cli/support_commands.hpp"

#include <optional>
#include <utility>

#include "cli/command_refusal.hpp"
#include "cli/terminal_text.hpp"
#include "domain/account_rules.hpp"
#include "domain/clock.hpp"
#include "domain/support_conversation.hpp"
#include "store/support.hpp"
#include "store/users.hpp"

namespace corvane::service::cli {
namespace {

using domain::SupportSide;

store::UserRow account_of(store::Connection& connection, const std::string& email) {
  auto user = store::users::find_by_email(connection, domain::normalized_email(email));
  if (!user || user->is_guest) {
    throw CommandRefusal("no account has the e-mail address '" + email + "'");
  }
  return std::move(*user);
}

// Turns an unknown ID into a refusal, so the handlers that use it can work on the row without a
// check of their own.
store::SupportTicketRow ticket_of(store::Connection& connection, const std::string& id) {
  auto ticket = store::support::find_ticket(connection, id);
  if (!ticket) {
    throw CommandRefusal("there is no support ticket '" + id + "'");
  }
  return std::move(*ticket);
}

std::string user_of(const store::SupportTicketRow& ticket) {
  return ticket.user_email ? shown_line(*ticket.user_email) : "guest";
}

// Sets the flag whatever it was before, so repeating the command prints the same confirmation. The
// output shows the address as typed, not as normalized.
void set_staff(store::Store& store, const std::string& email, bool is_staff, std::ostream& out) {
  store.write([&](store::Connection& connection) {
    store::users::set_staff(connection, account_of(connection, email).id, is_staff);
  });
  out << email << (is_staff ? " is now staff" : " is no longer staff") << ".\n";
}

void list(store::Store& store, std::ostream& out) {
  const auto tickets = store.read(
      [](store::Connection& connection) { return store::support::all_tickets(connection); });
  if (tickets.empty()) {
    out << "No support conversations.\n";
  }
  for (const auto& ticket : tickets) {
    out << shown_line(ticket.id) << "  " << shown_line(ticket.status) << "  "
        << (ticket.staff_unread ? "unread" : "read") << "  " << user_of(ticket) << "  "
        << shown_line(ticket.subject) << '\n';
  }
}

void show(store::Store& store, const std::string& id, std::ostream& out) {
  // Showing the thread to the operator is the staff reading it.
  const auto [ticket, messages] = store.write([&](store::Connection& connection) {
    auto read = ticket_of(connection, id);
    domain::mark_support_read(connection, read, SupportSide::staff);
    return std::pair(read, store::support::messages_of(connection, read.id));
  });
  out << shown_line(ticket.subject) << '\n'
      << shown_line(ticket.type) << ", " << shown_line(ticket.status) << ", from "
      << user_of(ticket) << '\n';
  for (const auto& message : messages) {
    out << '\n'
        << shown_line(message.author) << (message.from_staff ? " (staff)" : "") << ", "
        << domain::utc_text(domain::from_unix_milliseconds(message.created_at)) << '\n'
        << shown_lines(message.body) << '\n';
    if (message.attachment_id) {
      out << "Attachment: " << shown_line(*message.attachment_id) << '\n';
    }
  }
}

void reply(store::Store& store, const std::string& id, const std::string& text, std::ostream& out) {
  if (!domain::is_typed_text(text, domain::TextLines::several)) {
    throw CommandRefusal("TEXT: a reply must be " +
                         std::string(domain::typed_text_rule(domain::TextLines::several)));
  }
  if (!domain::is_short_text(text, domain::longest_support_text, domain::TextLines::several)) {
    throw CommandRefusal("TEXT: a reply holds 1 to " +
                         std::to_string(domain::longest_support_text) + " characters");
  }
  store.write([&](store::Connection& connection) {
    auto ticket = ticket_of(connection, id);
    domain::add_support_message(connection, ticket, SupportSide::staff,
                                std::string(domain::support_team), text, std::nullopt,
                                domain::SystemClock{}.now());
  });
  out << "Replied to ticket " << id << ".\n";
}

void close_ticket(store::Store& store, const std::string& id, std::ostream& out) {
  store.write([&](store::Connection& connection) {
    auto ticket = ticket_of(connection, id);
    // The current status is not looked at: closing a closed ticket writes the same status again
    // and reports success.
    ticket.status = domain::support_closed;
    store::support::update_ticket(connection, ticket);
  });
  out << "Closed ticket " << id << ".\n";
}

void list_abuse_reports(store::Store& store, std::ostream& out) {
  const auto reports = store.read(
      [](store::Connection& connection) { return store::support::abuse_reports(connection); });
  if (reports.empty()) {
    out << "No abuse reports.\n";
  }
  for (const auto& report : reports) {
    out << '\n'
        << domain::utc_text(domain::from_unix_milliseconds(report.created_at)) << ", from "
        << (report.reporter_email ? shown_line(*report.reporter_email) : "a guest") << '\n'
        << shown_line(report.description) << '\n';
  }
}

}  // namespace

// Expects the operands to have been counted already: the staff and single-ticket commands read the
// first, and a reply also reads the second as its text.
void run_support_command(store::Store& store, const Invocation& invocation, std::ostream& out) {
  const auto& operands = invocation.operands;
  switch (invocation.command) {
    case Command::add_staff:
      return set_staff(store, operands[0], true, out);
    case Command::remove_staff:
      return set_staff(store, operands[0], false, out);
    case Command::show_ticket:
      return show(store, operands[0], out);
    case Command::reply_to_ticket:
      return reply(store, operands[0], operands[1], out);
    case Command::close_ticket:
      return close_ticket(store, operands[0], out);
    case Command::list_abuse_reports:
      return list_abuse_reports(store, out);
    // list_tickets arrives here, as it has no case of its own.
    default:
      return list(store, out);
  }
}

}  // namespace corvane::service::cli
