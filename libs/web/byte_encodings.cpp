#include "web/byte_encodings.hpp"

#include <array>
#include <cstdint>

namespace corvane::web {
namespace {

// A positional alphabet: each character carries `bits` bits, the first the highest.
struct Alphabet {
  std::string_view digits;
  unsigned bits;
  // The value of each character, or -1 for a character outside the alphabet.
  std::array<int, 256> values;
};

constexpr Alphabet make_alphabet(std::string_view digits, unsigned bits, bool either_case) {
  Alphabet alphabet{digits, bits, {}};
  alphabet.values.fill(-1);
  for (std::size_t value = 0; value < digits.size(); ++value) {
    const auto digit = static_cast<unsigned char>(digits[value]);
    alphabet.values[digit] = static_cast<int>(value);
    if (either_case && digit >= 'A' && digit <= 'Z') {
      alphabet.values[digit - 'A' + 'a'] = static_cast<int>(value);
    }
  }
  return alphabet;
}

constexpr Alphabet base64 =
    make_alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", 6, false);
constexpr Alphabet base64url =
    make_alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 6, false);
constexpr Alphabet base32 = make_alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", 5, true);

std::string encode(std::string_view bytes, const Alphabet& alphabet) {
  const std::uint32_t mask = (1u << alphabet.bits) - 1;
  std::string text;
  text.reserve((bytes.size() * 8 + alphabet.bits - 1) / alphabet.bits);
  // Only the low bits of the buffer matter; the high ones may fall off.
  std::uint32_t buffer = 0;
  unsigned held = 0;
  for (const char byte : bytes) {
    buffer = (buffer << 8) | static_cast<unsigned char>(byte);
    held += 8;
    while (held >= alphabet.bits) {
      held -= alphabet.bits;
      text += alphabet.digits[(buffer >> held) & mask];
    }
  }
  if (held > 0) {
    text += alphabet.digits[(buffer << (alphabet.bits - held)) & mask];
  }
  return text;
}

std::optional<std::string> decode(std::string_view text, const Alphabet& alphabet) {
  std::string bytes;
  bytes.reserve(text.size() * alphabet.bits / 8);
  std::uint32_t buffer = 0;
  unsigned held = 0;
  for (const char digit : text) {
    const int value = alphabet.values[static_cast<unsigned char>(digit)];
    if (value < 0) {
      return std::nullopt;
    }
    buffer = (buffer << alphabet.bits) | static_cast<std::uint32_t>(value);
    held += alphabet.bits;
    if (held >= 8) {
      held -= 8;
      bytes += static_cast<char>((buffer >> held) & 0xFF);
    }
  }
  // What is left must be the zero fill of the last character: a whole leftover character or
  // set fill bits would give a second text for the same bytes.
  if (held >= alphabet.bits || (buffer & ((1u << held) - 1)) != 0) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  auto text = encode(bytes, base64);
  text.append((4 - text.size() % 4) % 4, '=');
  return text;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  // One or two "=" fill the last group; the digits before them must then leave zero bits over,
  // which decode checks, and a third "=" is no character of the alphabet.
  const auto padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  return decode(text.substr(0, text.size() - padding), base64);
}

std::string base64url_encode(std::string_view bytes) { return encode(bytes, base64url); }

std::optional<std::string> base64url_decode(std::string_view text) {
  return decode(text, base64url);
}

std::string base32_encode(std::string_view bytes) { return encode(bytes, base32); }

std::optional<std::string> base32_decode(std::string_view text) { return decode(text, base32); }

}  // namespace corvane::web
