#include "domain/advertisement_rules.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "domain/account_rules.hpp"
#include "domain/tokens.hpp"

namespace corvane::service::domain {
namespace {

// The refusal messages below spell these limits out as text, so both must change together.
constexpr std::size_t longest_title = 80;
constexpr std::size_t longest_body = 300;
constexpr std::int64_t longest_break_seconds = 120;
constexpr std::size_t longest_address = 2000;

// Unlike is_short_text this lets empty and blank text through, as an address may be left out;
// malformed UTF-8 is still refused.
bool fits(std::string_view text, std::size_t longest) {
  const auto length = domain::character_count(text);
  return length && *length <= longest;
}

// An empty address is no address.
std::optional<std::string> address(std::optional<std::string> given) {
  // Folds an empty string into nullopt, so the row has one way of saying that there is no address.
  return given && !given->empty() ? given : std::nullopt;
}

}  // namespace

std::expected<store::AdvertisementRow, std::string> add_advertisement(store::Store& store,
                                                                      AdvertisementDraft draft,
                                                                      TimePoint now) {
  for (const auto& [what, text] :
       {std::pair{"The title", draft.title}, std::pair{"The body", draft.body},
        std::pair{"The link address", draft.link_url.value_or("")},
        std::pair{"The image address", draft.image_url.value_or("")}}) {
    if (!is_typed_text(text, TextLines::one)) {
      return std::unexpected(std::string(what) + " must be " +
                             std::string(typed_text_rule(TextLines::one)) + ".");
    }
  }
  if (!is_short_text(draft.title, longest_title, TextLines::one)) {
    return std::unexpected("The title must be 1 to 80 characters long and not blank.");
  }
  if (!is_short_text(draft.body, longest_body, TextLines::one)) {
    return std::unexpected("The body must be 1 to 300 characters long and not blank.");
  }
  if (!draft.seconds || *draft.seconds < 1 || *draft.seconds > longest_break_seconds) {
    return std::unexpected("The break must last a whole number of seconds from 1 to 120.");
  }
  if (!fits(draft.link_url.value_or(""), longest_address)) {
    return std::unexpected("The link address must be at most 2000 characters long.");
  }
  if (!fits(draft.image_url.value_or(""), longest_address)) {
    return std::unexpected("The image address must be at most 2000 characters long.");
  }
  // Command-line operands never begin with "--", so neither may an ID an operator types.
  auto id = new_identifier();
  while (id.starts_with("--")) {
    id = new_identifier();
  }
  const store::AdvertisementRow advertisement{.id = std::move(id),
                                              .title = std::move(draft.title),
                                              .body = std::move(draft.body),
                                              .link_url = address(std::move(draft.link_url)),
                                              .image_url = address(std::move(draft.image_url)),
                                              .seconds = *draft.seconds,
                                              .created_at = unix_milliseconds(now)};
  store.write([&advertisement](store::Connection& connection) {
    store::advertisements::insert(connection, advertisement);
  });
  return advertisement;
}

void offer_house_advertisement(store::Store& store, TimePoint now) {
  store.write([now](store::Connection& connection) {
    // The test and the insert share one write callback, and any advertisement at all is enough to
    // stop the insert. Calling this at every start therefore adds nothing once a row exists.
    if (store::advertisements::any(connection)) {
      return;
    }
    store::advertisements::insert(
        connection,
        {.id = "house",
         .title = "Create your free Corvane account",
         .body = "A free account connects without advertisement breaks, to as many computers "
                 "as you need.",
         .seconds = 5,
         .created_at = unix_milliseconds(now)});
  });
}

}  // namespace corvane::service::domain
