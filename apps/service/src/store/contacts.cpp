/*
 * Keeps users' contacts in one table, through statements cached on the caller's connection.
 * Reading, checking and removing all match on the user id, so a call for one user leaves the
 * contacts of others alone.
 */
#include "store/contacts.hpp"

namespace corvane::service::store::contacts {

void insert(Connection& connection, const ContactRow& contact) {
  connection
      .prepare(
          "INSERT INTO contacts (id, user_id, name, device_public_id, created_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5)")
      .bind(contact.id, contact.user_id, contact.name, contact.device_public_id, contact.created_at)
      .run();
}

std::vector<ContactRow> of_user(Connection& connection, std::string_view user_id) {
  // This refers to the connection's cached statement, so the loop below must not prepare the same
  // SQL again. Names sort without regard to case, and creation time and id settle ties.
  auto& rows = connection
                   .prepare(
                       "SELECT id, user_id, name, device_public_id, created_at FROM contacts "
                       "WHERE user_id = ?1 ORDER BY lower(name), created_at, id")
                   .bind(user_id);
  std::vector<ContactRow> contacts;
  while (rows.step()) {
    contacts.push_back({.id = rows.text(0),
                        .user_id = rows.text(1),
                        .name = rows.text(2),
                        .device_public_id = rows.text(3),
                        .created_at = rows.integer(4)});
  }
  return contacts;
}

bool has_device(Connection& connection, std::string_view user_id,
                std::string_view device_public_id) {
  // The selected value is never read: step() is true as soon as one row matches.
  return connection.prepare("SELECT 1 FROM contacts WHERE user_id = ?1 AND device_public_id = ?2")
      .bind(user_id, device_public_id)
      .step();
}

bool remove(Connection& connection, std::string_view id, std::string_view user_id) {
  connection.prepare("DELETE FROM contacts WHERE id = ?1 AND user_id = ?2").bind(id, user_id).run();
  // No change means either an unknown id or another user's contact; the caller cannot tell which.
  return connection.changes() > 0;
}

}  // namespace corvane::service::store::contacts
