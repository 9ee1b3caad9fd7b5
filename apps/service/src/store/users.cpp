/*
 * Keeps user rows: inserts them, writes changed ones back and finds them by id or e-mail. Both
 * lookups select one shared column list and pass through `first_user` to `read_user`, so a row is
 * decoded in a single place. The staff flag is set at insertion and afterwards changes through its
 * own statement, apart from the general update.
 */
#include "store/users.hpp"

namespace corvane::service::store::users {
namespace {

// Serves both the INSERT and the SELECTs, so its order must match the bind list in `insert` and
// the indexes 0 to 12 in `read_user`.
#define USER_COLUMNS                                                                   \
  "id, email, display_name, password_hash, country, phone, is_guest, email_verified, " \
  "mfa_secret, mfa_pending_secret, mfa_last_step, created_at, is_staff"

UserRow read_user(const Statement& row) {
  return UserRow{.id = row.text(0),
                 .email = row.optional_text(1),
                 .display_name = row.text(2),
                 .password_hash = row.optional_text(3),
                 .country = row.optional_text(4),
                 .phone = row.optional_text(5),
                 .is_guest = row.integer(6) != 0,
                 .email_verified = row.integer(7) != 0,
                 .mfa_secret = row.optional_text(8),
                 .mfa_pending_secret = row.optional_text(9),
                 .mfa_last_step = row.optional_integer(10),
                 .created_at = row.integer(11),
                 .is_staff = row.integer(12) != 0};
}

// No row means no such user and gives an empty optional; rows after the first are not looked at.
std::optional<UserRow> first_user(Statement& statement) {
  if (!statement.step()) {
    return std::nullopt;
  }
  return read_user(statement);
}

}  // namespace

void insert(Connection& connection, const UserRow& user) {
  connection
      .prepare("INSERT INTO users (" USER_COLUMNS
               ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)")
      .bind(user.id, user.email, user.display_name, user.password_hash, user.country, user.phone,
            user.is_guest, user.email_verified, user.mfa_secret, user.mfa_pending_secret,
            user.mfa_last_step, user.created_at, user.is_staff)
      .run();
}

// Leaves `is_staff` out, so writing back a row read earlier cannot undo a change made by
// `set_staff`. The creation time also stays as inserted.
void update(Connection& connection, const UserRow& user) {
  connection
      .prepare(
          "UPDATE users SET email = ?2, display_name = ?3, password_hash = ?4, country = ?5, "
          "phone = ?6, is_guest = ?7, email_verified = ?8, mfa_secret = ?9, "
          "mfa_pending_secret = ?10, mfa_last_step = ?11 WHERE id = ?1")
      .bind(user.id, user.email, user.display_name, user.password_hash, user.country, user.phone,
            user.is_guest, user.email_verified, user.mfa_secret, user.mfa_pending_secret,
            user.mfa_last_step)
      .run();
}

std::optional<UserRow> find_by_id(Connection& connection, std::string_view id) {
  return first_user(
      connection.prepare("SELECT " USER_COLUMNS " FROM users WHERE id = ?1").bind(id));
}

std::optional<UserRow> find_by_email(Connection& connection, std::string_view email) {
  return first_user(
      connection.prepare("SELECT " USER_COLUMNS " FROM users WHERE email = ?1").bind(email));
}

bool set_staff(Connection& connection, std::string_view id, bool is_staff) {
  connection.prepare("UPDATE users SET is_staff = ?2 WHERE id = ?1").bind(id, is_staff).run();
  // SQLite counts the rows an UPDATE matched, even if the value was already the same, so false
  // means that no user has this id. Read it before another statement changes the count.
  return connection.changes() > 0;
}

#undef USER_COLUMNS

}  // namespace corvane::service::store::users
