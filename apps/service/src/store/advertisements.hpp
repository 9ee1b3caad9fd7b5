#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A break handed out to a user, with the length of its advertisement.
struct ImpressionRow {
  std::int64_t handed_out_at = 0;
  std::optional<std::int64_t> completed_at{};
  std::int64_t seconds = 0;
};

namespace advertisements {

void insert(Connection& connection, const AdvertisementRow& advertisement);
bool any(Connection& connection);
// One advertisement drawn at random, or none when the table is empty.
std::optional<AdvertisementRow> random(Connection& connection);
// Every advertisement, oldest first.
std::vector<AdvertisementRow> all(Connection& connection);
// Removes the advertisement with the breaks handed out of it; false when there was none.
bool remove(Connection& connection, std::string_view id);

// Records that the advertisement was handed to the user as a break.
void insert_impression(Connection& connection, std::string_view id, std::string_view user_id,
                       std::string_view advertisement_id, std::int64_t handed_out_at);
// The impression when it was handed to `user_id`.
std::optional<ImpressionRow> find_impression(Connection& connection, std::string_view id,
                                             std::string_view user_id);
// Marks the user's impression as watched to the end.
bool complete_impression(Connection& connection, std::string_view id, std::string_view user_id,
                         std::int64_t completed_at);
// Whether the user watched this break to the end and has not used it for a connection yet.
bool watched_unused(Connection& connection, std::string_view id, std::string_view user_id);
// A watched break opens one connection.
void use_impression(Connection& connection, std::string_view id, std::int64_t used_at);

}  // namespace advertisements
}  // namespace corvane::service::store
