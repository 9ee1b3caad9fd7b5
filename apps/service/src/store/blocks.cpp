/*
 * Keeps the list of users whose requests an owner refuses. A block has one direction: a row for A
 * blocking B says nothing about B blocking A. Names, e-mails and guest flags are not stored with
 * the block but joined from users at each read, so they follow later changes to the account.
 */
#include "store/blocks.hpp"

namespace corvane::service::store::blocks {

void insert(Connection& connection, std::string_view id, std::string_view owner_user_id,
            std::string_view blocked_user_id, std::int64_t created_at) {
  // On a repeated pair the new id is dropped without an error, so the id passed in need not exist
  // afterwards. Only a conflict on this pair is ignored; another violated constraint still throws
  // StoreError.
  connection
      .prepare(
          "INSERT INTO blocks (id, owner_user_id, blocked_user_id, created_at) "
          "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (owner_user_id, blocked_user_id) DO NOTHING")
      .bind(id, owner_user_id, blocked_user_id, created_at)
      .run();
}

bool is_blocked(Connection& connection, std::string_view owner_user_id,
                std::string_view blocked_user_id) {
  return connection
      .prepare("SELECT 1 FROM blocks WHERE owner_user_id = ?1 AND blocked_user_id = ?2")
      .bind(owner_user_id, blocked_user_id)
      .step();
}

std::vector<BlockRow> of_owner(Connection& connection, std::string_view owner_user_id) {
  // The rowid settles ties, so of two blocks with the same created_at the one inserted later comes
  // first.
  auto& rows = connection
                   .prepare(
                       "SELECT blocks.id, blocks.blocked_user_id, blocks.created_at, "
                       "users.display_name, users.email, users.is_guest FROM blocks JOIN users "
                       "ON users.id = blocks.blocked_user_id WHERE blocks.owner_user_id = ?1 "
                       "ORDER BY blocks.created_at DESC, blocks.rowid DESC")
                   .bind(owner_user_id);
  std::vector<BlockRow> blocks;
  while (rows.step()) {
    blocks.push_back({.id = rows.text(0),
                      .blocked_user_id = rows.text(1),
                      .created_at = rows.integer(2),
                      .blocked_display_name = rows.text(3),
                      .blocked_email = rows.optional_text(4),
                      .blocked_is_guest = rows.integer(5) != 0});
  }
  return blocks;
}

bool remove(Connection& connection, std::string_view id, std::string_view owner_user_id) {
  // Matching the owner as well makes another user's block look the same as a missing one.
  connection.prepare("DELETE FROM blocks WHERE id = ?1 AND owner_user_id = ?2")
      .bind(id, owner_user_id)
      .run();
  return connection.changes() > 0;
}

}  // namespace corvane::service::store::blocks
