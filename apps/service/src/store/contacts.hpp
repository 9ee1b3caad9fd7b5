#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.hpp"

namespace corvane::service::store {

// An entry of a user's address book: a name the user chose for a device's public ID.
struct ContactRow {
  std::string id{};
  std::string user_id{};
  std::string name{};
  std::string device_public_id{};
  std::int64_t created_at = 0;
};

namespace contacts {

void insert(Connection& connection, const ContactRow& contact);
// The user's address book by name, without regard to case.
std::vector<ContactRow> of_user(Connection& connection, std::string_view user_id);
bool has_device(Connection& connection, std::string_view user_id,
                std::string_view device_public_id);
// Only a contact of `user_id` is removed; false when there is none.
bool remove(Connection& connection, std::string_view id, std::string_view user_id);

}  // namespace contacts
}  // namespace corvane::service::store
