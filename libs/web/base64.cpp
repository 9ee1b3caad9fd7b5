#include "web/base64.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvane::web {
namespace {

// Sixty-four digits, each standing for six bits, and the value of every byte as a digit.
struct Alphabet {
  std::string_view digits;
  // -1 for a byte that is no digit of the alphabet.
  std::array<std::int8_t, 256> values;
};

constexpr Alphabet make_alphabet(std::string_view digits) {
  Alphabet alphabet{digits, {}};
  alphabet.values.fill(-1);
  for (std::size_t value = 0; value < digits.size(); ++value) {
    alphabet.values[static_cast<unsigned char>(digits[value])] = static_cast<std::int8_t>(value);
  }
  return alphabet;
}

constexpr Alphabet kStandard =
    make_alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
constexpr Alphabet kUrlSafe =
    make_alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");

// Four digits for every three bytes; two or three for the one or two bytes left at the end,
// followed by as many "=" as make the group four when `padded`.
std::string encode(std::string_view bytes, const Alphabet& alphabet, bool padded) {
  const auto byte = [bytes](std::size_t at) {
    return std::uint32_t{static_cast<unsigned char>(bytes[at])};
  };
  const auto digit = [&alphabet](std::uint32_t group, unsigned shift) {
    return alphabet.digits[(group >> shift) & 63U];
  };
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const std::uint32_t group = (byte(at) << 16U) | (byte(at + 1) << 8U) | byte(at + 2);
    for (const unsigned shift : {18U, 12U, 6U, 0U}) text += digit(group, shift);
  }
  if (const std::size_t rest = bytes.size() - at; rest > 0) {
    std::uint32_t group = byte(at) << 16U;
    if (rest == 2) group |= byte(at + 1) << 8U;
    text += digit(group, 18U);
    text += digit(group, 12U);
    if (rest == 2) text += digit(group, 6U);
    if (padded) text.append(3 - rest, '=');
  }
  return text;
}

// The bytes of unpadded digits, refusing all but the one text that encode gives for them.
std::optional<std::string> decode(std::string_view text, const Alphabet& alphabet) {
  // A last digit alone carries six bits: no whole byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  // Only the low bits matter; the high ones may fall off.
  std::uint32_t buffer = 0;
  unsigned held = 0;
  for (const char character : text) {
    const int value = alphabet.values[static_cast<unsigned char>(character)];
    if (value < 0) return std::nullopt;
    buffer = (buffer << 6U) | static_cast<std::uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes += static_cast<char>((buffer >> held) & 0xFFU);
    }
  }
  // The bits left over are the zero fill of the last digit; set ones would give a second text
  // for the same bytes.
  if ((buffer & ((1U << held) - 1U)) != 0) return std::nullopt;
  return bytes;
}

}  // namespace

std::string base64_encode(std::string_view bytes) { return encode(bytes, kStandard, true); }

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // One or two "=" fill the last group; a third, or one anywhere else, is no digit and refused.
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  return decode(text.substr(0, text.size() - padding), kStandard);
}

std::string base64url_encode(std::string_view bytes) { return encode(bytes, kUrlSafe, false); }

std::optional<std::string> base64url_decode(std::string_view text) {
  return decode(text, kUrlSafe);
}

}  // namespace corvane::web
