/*
 * Converts between UTF-8 bytes and code points, one code point at a time. take_utf8 checks a whole
 * sequence before it consumes anything, and write_utf8 picks its form with utf8_length, so a
 * buffer sized by summing utf8_length is filled exactly.
 */
#include "text/unicode.hpp"

#include <cstdint>

namespace corvane::text {

std::optional<char32_t> take_utf8(std::string_view& text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<std::uint8_t>(text.front());
  std::size_t length = 0;
  char32_t code_point = 0;
  // The smallest value that needs this many bytes. C0 80 decodes to 0, which is below 0x80, so
  // that overlong form is refused.
  char32_t lowest = 0;
  if (lead < 0x80) {
    length = 1;
    code_point = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code_point = lead & 0x1F;
    lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code_point = lead & 0x0F;
    lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code_point = lead & 0x07;
    lowest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (const char unit : text.substr(1, length - 1)) {
    const auto continuation = static_cast<std::uint8_t>(unit);
    if ((continuation & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code_point = (code_point << 6) | (continuation & 0x3F);
  }
  if (code_point < lowest || code_point > 0x10FFFF || is_surrogate(code_point)) {
    return std::nullopt;
  }
  // The view moves only here, after every check has passed.
  text.remove_prefix(length);
  return code_point;
}

std::size_t utf8_length(char32_t code_point) {
  if (code_point < 0x80) return 1;
  if (code_point < 0x800) return 2;
  if (code_point < 0x10000) return 3;
  return 4;
}

char* write_utf8(char32_t code_point, char* out) {
  const auto put = [&out](char32_t byte) { *out++ = static_cast<char>(byte); };
  switch (utf8_length(code_point)) {
    case 1:
      put(code_point);
      break;
    case 2:
      put(0xC0 | (code_point >> 6));
      put(0x80 | (code_point & 0x3F));
      break;
    case 3:
      put(0xE0 | (code_point >> 12));
      put(0x80 | ((code_point >> 6) & 0x3F));
      put(0x80 | (code_point & 0x3F));
      break;
    default:
      // U+1F600 becomes F0 9F 98 80: three bits in the lead, then three groups of six.
      put(0xF0 | (code_point >> 18));
      put(0x80 | ((code_point >> 12) & 0x3F));
      put(0x80 | ((code_point >> 6) & 0x3F));
      put(0x80 | (code_point & 0x3F));
      break;
  }
  return out;
}

}  // namespace corvane::text
