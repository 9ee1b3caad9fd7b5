#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace corvane::service::cli {

// The number `text` spells in decimal digits, all of it, or nothing: no sign the type cannot
// hold, no blanks, no trailing characters, nothing out of the type's range.
template <typename Number>
std::optional<Number> parse_number(std::string_view text) {
  Number value{};
  const auto* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end) {
    return std::nullopt;
  }
  return value;
}

}  // namespace corvane::service::cli
