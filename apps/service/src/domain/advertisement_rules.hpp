#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "domain/clock.hpp"
#include "store/advertisements.hpp"
#include "store/store.hpp"

namespace corvane::service::domain {

// An advertisement as an operator or a developer asks for it, before it is checked.
struct AdvertisementDraft {
  std::string title;
  std::string body;
  // Empty when what was given is no whole number.
  std::optional<std::int64_t> seconds;
  // An absent or empty address means none.
  std::optional<std::string> link_url;
  std::optional<std::string> image_url;
};

// Stores the draft under a new ID, or answers why it is refused and changes nothing: the title
// holds 1 to 80 characters, the body 1 to 300 (neither blank), the break lasts 1 to 120 seconds,
// and each address at most 2000 characters, each of them one line without control characters.
// The addresses are kept exactly as given.
std::expected<store::AdvertisementRow, std::string> add_advertisement(store::Store& store,
                                                                      AdvertisementDraft draft,
                                                                      TimePoint now);

// Adds our own advertisement, which invites guests to create a free account, when the table
// holds none, so that banners and breaks can be seen in development without setting up any.
void offer_house_advertisement(store::Store& store, TimePoint now);

}  // namespace corvane::service::domain
