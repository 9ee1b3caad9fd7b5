#include "commands/page_id.hpp"

namespace corvane::commands {

std::optional<std::uint64_t> read_page_id(const nlohmann::json& value) {
  // The page's JSON.stringify writes whole numbers without a fraction, so floats are refused.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

}  // namespace corvane::commands
