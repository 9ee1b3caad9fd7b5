#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace corvane::text {

/// Takes the first code point off the front of UTF-8 text; nothing, leaving `text` as it was,
/// when the text is empty or does not begin with a well-formed sequence in its shortest form
/// (no surrogates, nothing beyond U+10FFFF).
std::optional<char32_t> take_utf8(std::string_view& text);

/// How many bytes UTF-8 needs for the code point.
std::size_t utf8_length(char32_t code_point);

/// Writes the code point as UTF-8 at `out`, which has room for utf8_length bytes; returns the
/// position after it.
char* write_utf8(char32_t code_point, char* out);

/// How many UTF-16 code units the code point takes: 2 beyond U+FFFF, else 1.
inline std::size_t utf16_length(char32_t code_point) { return code_point > 0xFFFF ? 2 : 1; }

/// Whether the code point is a surrogate, which stands for no character on its own.
inline bool is_surrogate(char32_t code_point) {
  return code_point >= 0xD800 && code_point <= 0xDFFF;
}

}  // namespace corvane::text
