#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/connection.hpp"

namespace corvane::service::store {

// A user as the store keeps it: a guest has no e-mail and no password.
struct UserRow {
  std::string id{};
  std::optional<std::string> email{};
  std::string display_name{};
  std::optional<std::string> password_hash{};
  std::optional<std::string> country{};
  std::optional<std::string> phone{};
  bool is_guest = true;
  bool email_verified = false;
  // The second factor's key once enabled, and the key handed out by a setup not yet confirmed.
  std::optional<std::string> mfa_secret{};
  std::optional<std::string> mfa_pending_secret{};
  // The TOTP step last accepted, so that a code cannot be used twice.
  std::optional<std::int64_t> mfa_last_step{};
  std::int64_t created_at = 0;
  // Staff answer support conversations and may read every one of them.
  bool is_staff = false;
};

namespace users {

void insert(Connection& connection, const UserRow& user);
// Writes every field of the user back, except the staff flag, which only `set_staff` changes.
void update(Connection& connection, const UserRow& user);
std::optional<UserRow> find_by_id(Connection& connection, std::string_view id);
// `email` is in its normalised form.
std::optional<UserRow> find_by_email(Connection& connection, std::string_view email);
bool set_staff(Connection& connection, std::string_view id, bool is_staff);

}  // namespace users
}  // namespace corvane::service::store
