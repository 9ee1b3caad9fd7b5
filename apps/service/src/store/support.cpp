/*
 * Stores support conversations, their messages and pictures, and abuse reports as rows in SQLite.
 * Each function prepares one statement on the caller's connection, binds by position and either
 * runs it or steps through its rows into structs that own their text. Nothing here begins or
 * commits a transaction, so a caller that inserts a message and then updates its ticket needs both
 * inside one `Store::write` to keep them together. Ticket queries share one column list and one
 * ordering, which the readers below depend on.
 */
#include "store/support.hpp"

namespace corvane::service::store::support {
namespace {

// The order of the columns is a contract with `read_ticket`, which picks them by index 0 to 9, so
// a column added or moved here must move there too. The text ends in a space because callers
// append WHERE or ORDER BY straight after it. As an inner join, it yields no ticket whose user row
// is absent.
#define CORVANE_TICKET_COLUMNS                                                           \
  "SELECT t.id, t.user_id, t.subject, t.type, t.status, t.user_unread, t.staff_unread, " \
  "t.created_at, t.updated_at, u.email FROM support_tickets t JOIN users u ON u.id = t.user_id "
// Messages of one millisecond are told apart by the order they were written in.
#define CORVANE_LATEST_ACTIVITY_FIRST \
  "ORDER BY t.updated_at DESC, "      \
  "(SELECT max(m.rowid) FROM support_messages m WHERE m.ticket_id = t.id) DESC"

// Reads the row the statement stands on, so a `step()` must have returned true first. The two
// unread marks are kept as integers, and a value other than 0 counts as set.
SupportTicketRow read_ticket(const Statement& row) {
  return SupportTicketRow{.id = row.text(0),
                          .user_id = row.text(1),
                          .subject = row.text(2),
                          .type = row.text(3),
                          .status = row.text(4),
                          .user_unread = row.integer(5) != 0,
                          .staff_unread = row.integer(6) != 0,
                          .created_at = row.integer(7),
                          .updated_at = row.integer(8),
                          .user_email = row.optional_text(9)};
}

// Takes a statement that is already bound but not yet stepped; a row stepped over beforehand would
// be lost from the list. No rows gives an empty vector.
std::vector<SupportTicketRow> read_tickets(Statement& rows) {
  std::vector<SupportTicketRow> tickets;
  while (rows.step()) {
    tickets.push_back(read_ticket(rows));
  }
  return tickets;
}

}  // namespace

void insert_ticket(Connection& connection, const SupportTicketRow& ticket) {
  connection
      .prepare(
          "INSERT INTO support_tickets (id, user_id, subject, type, status, user_unread, "
          "staff_unread, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
      .bind(ticket.id, ticket.user_id, ticket.subject, ticket.type, ticket.status,
            ticket.user_unread, ticket.staff_unread, ticket.created_at, ticket.updated_at)
      .run();
}

// The id is ?1 although it stands last in the SQL, so the bind list can start with it. User,
// subject, type and creation time stay as inserted. An id that matches no ticket changes nothing
// and is not reported.
void update_ticket(Connection& connection, const SupportTicketRow& ticket) {
  connection
      .prepare(
          "UPDATE support_tickets SET status = ?2, user_unread = ?3, staff_unread = ?4, "
          "updated_at = ?5 WHERE id = ?1")
      .bind(ticket.id, ticket.status, ticket.user_unread, ticket.staff_unread, ticket.updated_at)
      .run();
}

std::optional<SupportTicketRow> find_ticket(Connection& connection, std::string_view id) {
  // One step is enough for a lookup by id, and it may leave the statement unfinished; `Store`
  // finishes statements before it ends the transaction.
  auto& row = connection.prepare(CORVANE_TICKET_COLUMNS "WHERE t.id = ?1").bind(id);
  if (!row.step()) {
    return std::nullopt;
  }
  return read_ticket(row);
}

// Of two tickets both updated at 1000, whose newest messages have rowids 7 and 9, the one with 9
// comes first. A ticket without messages has a null maximum, which SQLite sorts last in descending
// order.
std::vector<SupportTicketRow> tickets_of_user(Connection& connection, std::string_view user_id) {
  return read_tickets(
      connection
          .prepare(CORVANE_TICKET_COLUMNS "WHERE t.user_id = ?1 " CORVANE_LATEST_ACTIVITY_FIRST)
          .bind(user_id));
}

std::vector<SupportTicketRow> all_tickets(Connection& connection) {
  return read_tickets(connection.prepare(CORVANE_TICKET_COLUMNS CORVANE_LATEST_ACTIVITY_FIRST));
}

// Writes the message row alone; the ticket's `updated_at` and unread marks change through
// `update_ticket`.
void insert_message(Connection& connection, const SupportMessageRow& message) {
  connection
      .prepare(
          "INSERT INTO support_messages (id, ticket_id, from_staff, author, body, attachment_id, "
          "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .bind(message.id, message.ticket_id, message.from_staff, message.author, message.body,
            message.attachment_id, message.created_at)
      .run();
}

std::vector<SupportMessageRow> messages_of(Connection& connection, std::string_view ticket_id) {
  auto& rows = connection
                   .prepare(
                       "SELECT id, ticket_id, from_staff, author, body, attachment_id, created_at "
                       "FROM support_messages WHERE ticket_id = ?1 ORDER BY created_at, rowid")
                   .bind(ticket_id);
  std::vector<SupportMessageRow> messages;
  while (rows.step()) {
    messages.push_back(SupportMessageRow{.id = rows.text(0),
                                         .ticket_id = rows.text(1),
                                         .from_staff = rows.integer(2) != 0,
                                         .author = rows.text(3),
                                         .body = rows.text(4),
                                         .attachment_id = rows.optional_text(5),
                                         .created_at = rows.integer(6)});
  }
  return messages;
}

void insert_attachment(Connection& connection, const SupportAttachmentRow& attachment) {
  // The content is held in a std::string like the text fields, so the `Blob` wrapper is what tells
  // `bind` to treat it as bytes.
  connection
      .prepare(
          "INSERT INTO support_attachments (id, ticket_id, content, created_at) "
          "VALUES (?1, ?2, ?3, ?4)")
      .bind(attachment.id, attachment.ticket_id, Blob{attachment.content}, attachment.created_at)
      .run();
}

std::optional<SupportAttachmentRow> find_attachment(Connection& connection, std::string_view id) {
  auto& row = connection
                  .prepare(
                      "SELECT id, ticket_id, content, created_at FROM support_attachments "
                      "WHERE id = ?1")
                  .bind(id);
  if (!row.step()) {
    return std::nullopt;
  }
  return SupportAttachmentRow{.id = row.text(0),
                              .ticket_id = row.text(1),
                              .content = row.blob(2),
                              .created_at = row.integer(3)};
}

void insert_abuse_report(Connection& connection, std::string_view id, std::string_view user_id,
                         std::string_view description, std::int64_t created_at) {
  connection
      .prepare(
          "INSERT INTO abuse_reports (id, user_id, description, created_at) "
          "VALUES (?1, ?2, ?3, ?4)")
      .bind(id, user_id, description, created_at)
      .run();
}

std::vector<AbuseReportRow> abuse_reports(Connection& connection) {
  // Reports of the same millisecond are ordered by rowid, the later written first.
  auto& rows = connection.prepare(
      "SELECT r.id, u.email, r.description, r.created_at FROM abuse_reports r JOIN users u ON "
      "u.id = r.user_id ORDER BY r.created_at DESC, r.rowid DESC");
  std::vector<AbuseReportRow> reports;
  while (rows.step()) {
    reports.push_back({.id = rows.text(0),
                       .reporter_email = rows.optional_text(1),
                       .description = rows.text(2),
                       .created_at = rows.integer(3)});
  }
  return reports;
}

#undef CORVANE_LATEST_ACTIVITY_FIRST
#undef CORVANE_TICKET_COLUMNS

}  // namespace corvane::service::store::support
