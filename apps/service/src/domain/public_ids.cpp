/*
 * Checks and spaces out public IDs.
 */
#include "domain/public_ids.hpp"

#include <algorithm>

namespace corvane::service::domain {

bool is_public_id(std::string_view text) {
  return text.size() == 9 && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

std::string spaced_public_id(std::string_view public_id) {
  // Needs at least six characters, or `substr` throws std::out_of_range; callers pass a complete
  // ID.
  return std::string(public_id.substr(0, 3)) + ' ' + std::string(public_id.substr(3, 3)) + ' ' +
         std::string(public_id.substr(6));
}

}  // namespace corvane::service::domain
