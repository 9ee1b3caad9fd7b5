#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.hpp"

namespace corvane::service::store {

// A support conversation of one user. `user_unread` marks replies its user has not seen,
// `staff_unread` messages the staff have not seen; `updated_at` is its latest message.
struct SupportTicketRow {
  std::string id{};
  std::string user_id{};
  std::string subject{};
  std::string type{};
  std::string status{};
  bool user_unread = false;
  bool staff_unread = true;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  // Read with the ticket, never written: the e-mail of its user, none for a guest.
  std::optional<std::string> user_email{};
};

// One message of a conversation, from its user or from the staff.
struct SupportMessageRow {
  std::string id{};
  std::string ticket_id{};
  bool from_staff = false;
  std::string author{};
  std::string body{};
  std::optional<std::string> attachment_id{};
  std::int64_t created_at = 0;
};

// A picture attached to a message, with the conversation it belongs to.
struct SupportAttachmentRow {
  std::string id{};
  std::string ticket_id{};
  std::string content{};
  std::int64_t created_at = 0;
};

// What a user reported about someone, with the reporter's e-mail (none for a guest).
struct AbuseReportRow {
  std::string id{};
  std::optional<std::string> reporter_email{};
  std::string description{};
  std::int64_t created_at = 0;
};

namespace support {

void insert_ticket(Connection& connection, const SupportTicketRow& ticket);
// Writes the status, both unread marks and `updated_at` back.
void update_ticket(Connection& connection, const SupportTicketRow& ticket);
std::optional<SupportTicketRow> find_ticket(Connection& connection, std::string_view id);
// The user's conversations, the one with the latest message first.
std::vector<SupportTicketRow> tickets_of_user(Connection& connection, std::string_view user_id);
// Every conversation, the one with the latest message first.
std::vector<SupportTicketRow> all_tickets(Connection& connection);

void insert_message(Connection& connection, const SupportMessageRow& message);
// The conversation's messages by time, and in the order written within one millisecond.
std::vector<SupportMessageRow> messages_of(Connection& connection, std::string_view ticket_id);

void insert_attachment(Connection& connection, const SupportAttachmentRow& attachment);
std::optional<SupportAttachmentRow> find_attachment(Connection& connection, std::string_view id);

void insert_abuse_report(Connection& connection, std::string_view id, std::string_view user_id,
                         std::string_view description, std::int64_t created_at);
// Every abuse report, the latest first.
std::vector<AbuseReportRow> abuse_reports(Connection& connection);

}  // namespace support
}  // namespace corvane::service::store
