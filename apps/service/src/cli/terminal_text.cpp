#include "cli/terminal_text.hpp"

#include <string>

#include "domain/account_rules.hpp"

namespace corvane::service::cli {
namespace {

// Whether the line feed is kept, or shown as `\n` like every other control character.
enum class LineFeeds { kept, shown };

// `prefix` followed by the lowest `digits` hexadecimal digits of `value`, in lower case.
std::string hex_escape(std::string_view prefix, unsigned value, int digits) {
  constexpr std::string_view hex_digits = "0123456789abcdef";
  std::string escape(prefix);
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    escape += hex_digits[(value >> shift) & 0xFU];
  }
  return escape;
}

// The marks and embeddings that reorder text of either direction: a terminal that lays out
// right-to-left scripts would let them rearrange a row's columns.
bool is_direction_control(char32_t code_point) {
  return code_point == 0x061C || code_point == 0x200E || code_point == 0x200F ||
         (code_point >= 0x202A && code_point <= 0x202E) ||
         (code_point >= 0x2066 && code_point <= 0x2069);
}

std::string escape_of(char32_t code_point) {
  switch (code_point) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      // C0 controls and DEL fit one byte; the others are characters of their own in UTF-8.
      return code_point < 0x80 ? hex_escape("\\x", code_point, 2)
                               : hex_escape("\\u", code_point, 4);
  }
}

std::string shown(std::string_view text, LineFeeds line_feeds) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto character = domain::first_character(text);
    if (!character) {
      // A terminal of 8-bit characters would read a stray 0x9B as a control sequence.
      out += hex_escape("\\x", static_cast<unsigned char>(text.front()), 2);
      text.remove_prefix(1);
      continue;
    }
    const auto code_point = character->code_point;
    if (code_point == '\\') {
      out += "\\\\";
    } else if ((domain::is_control_character(code_point) || is_direction_control(code_point)) &&
               !(code_point == '\n' && line_feeds == LineFeeds::kept)) {
      out += escape_of(code_point);
    } else {
      out += text.substr(0, character->length);
    }
    text.remove_prefix(character->length);
  }
  return out;
}

}  // namespace

std::string shown_line(std::string_view text) { return shown(text, LineFeeds::shown); }

std::string shown_lines(std::string_view text) {
  constexpr std::string_view indent = "  ";
  const auto lines = shown(text, LineFeeds::kept);
  std::string out(indent);
  for (const char character : lines) {
    out += character;
    if (character == '\n') {
      out += indent;
    }
  }
  return out;
}

}  // namespace corvane::service::cli
