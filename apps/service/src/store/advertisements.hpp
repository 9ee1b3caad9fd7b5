#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/connection.hpp"

namespace corvane::service::store {

// An advertisement shown to guests, as a banner or as a break of `seconds` before a connection.
struct AdvertisementRow {
  std::string id{};
  std::string title{};
  std::string body{};
  std::optional<std::string> link_url{};
  std::optional<std::string> image_url{};
  std::int64_t seconds = 0;
  std::int64_t created_at = 0;
};

namespace advertisements {

void insert(Connection& connection, const AdvertisementRow& advertisement);
bool any(Connection& connection);

// Records that the advertisement was handed to the user as a break.
void insert_impression(Connection& connection, std::string_view id, std::string_view user_id,
                       std::string_view advertisement_id, std::int64_t handed_out_at);
// Marks the user's impression as watched to the end.
bool complete_impression(Connection& connection, std::string_view id, std::string_view user_id,
                         std::int64_t completed_at);
// Whether the user watched this break to the end and has not used it for a connection yet.
bool watched_unused(Connection& connection, std::string_view id, std::string_view user_id);
// A watched break opens one connection.
void use_impression(Connection& connection, std::string_view id, std::int64_t used_at);

}  // namespace advertisements
}  // namespace corvane::service::store
