/*
 * Copies text byte by byte and turns each escape into one byte in a single pass, so a decoded "%"
 * never starts another escape.
 */
#include "web/percent_decoding.hpp"

#include <charconv>
#include <system_error>

namespace corvane::web {

std::optional<std::string> percent_decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t position = 0; position < text.size(); ++position) {
    if (text[position] != '%') {
      decoded += text[position];
      continue;
    }
    const auto digits = text.substr(position + 1, 2);
    unsigned char value = 0;
    const auto [stop, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // from_chars stops at the first non-digit: "%2g" parses as 2, and the stop check refuses it.
    if (digits.size() != 2 || error != std::errc{} || stop != digits.data() + digits.size()) {
      return std::nullopt;
    }
    decoded += static_cast<char>(value);
    position += 2;
  }
  return decoded;
}

}  // namespace corvane::web
