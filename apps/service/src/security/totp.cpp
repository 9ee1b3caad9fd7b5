#include "security/totp.hpp"

#include <array>

#include "security/digest.hpp"
#include "web/byte_encodings.hpp"
#include "security/random.hpp"

namespace corvane::service::security {
namespace {

constexpr std::int64_t step_seconds = 30;
constexpr std::size_t code_digits = 6;
constexpr std::uint32_t code_modulus = 1'000'000;
constexpr std::size_t secret_bytes = 20;
constexpr std::string_view issuer = "Corvane";

bool is_ascii_digit(char character) { return character >= '0' && character <= '9'; }

bool is_unreserved(char character) {
  return is_ascii_digit(character) || (character >= 'A' && character <= 'Z') ||
         (character >= 'a' && character <= 'z') || std::string_view("-._~").contains(character);
}

// Keeps the unreserved characters of URIs and percent-encodes every other byte.
std::string percent_encoded(std::string_view text) {
  constexpr std::string_view hex_digits = "0123456789ABCDEF";
  std::string encoded;
  for (const char character : text) {
    if (is_unreserved(character)) {
      encoded += character;
    } else {
      const auto byte = static_cast<unsigned char>(character);
      encoded += '%';
      encoded += hex_digits[byte >> 4];
      encoded += hex_digits[byte & 0xF];
    }
  }
  return encoded;
}

}  // namespace

std::string totp_code(std::string_view secret, std::int64_t step) {
  // The counter is the step as 8 big-endian bytes.
  std::array<char, 8> counter{};
  auto value = static_cast<std::uint64_t>(step);
  for (auto byte = counter.rbegin(); byte != counter.rend(); ++byte, value >>= 8) {
    *byte = static_cast<char>(value & 0xFF);
  }
  const auto mac = hmac_sha1(secret, {counter.data(), counter.size()});
  // Dynamic truncation: the low nibble of the last byte picks four bytes, read without the sign.
  const std::size_t offset = mac.back() & 0x0F;
  const std::uint32_t truncated = (static_cast<std::uint32_t>(mac[offset] & 0x7F) << 24) |
                                  (static_cast<std::uint32_t>(mac[offset + 1]) << 16) |
                                  (static_cast<std::uint32_t>(mac[offset + 2]) << 8) |
                                  static_cast<std::uint32_t>(mac[offset + 3]);
  auto code = std::to_string(truncated % code_modulus);
  code.insert(0, code_digits - code.size(), '0');
  return code;
}

std::optional<std::int64_t> match_totp(std::string_view secret, std::string_view code,
                                       std::int64_t unix_seconds,
                                       std::optional<std::int64_t> last_used_step) {
  // One step either way allows for clocks that differ and for the time it takes to type. Every
  // code is 6 ASCII digits, so text of any other form never matches.
  const std::int64_t current = unix_seconds / step_seconds;
  for (std::int64_t step = current - 1; step <= current + 1; ++step) {
    if ((!last_used_step || step > *last_used_step) &&
        equal_in_constant_time(totp_code(secret, step), code)) {
      return step;
    }
  }
  return std::nullopt;
}

std::string new_totp_secret() { return random_bytes(secret_bytes); }

std::string otpauth_uri(std::string_view secret, std::string_view account_name) {
  return "otpauth://totp/" + std::string(issuer) + ':' + percent_encoded(account_name) +
         "?secret=" + web::base32_encode(secret) + "&issuer=" + std::string(issuer) +
         "&algorithm=SHA1&digits=" + std::to_string(code_digits) +
         "&period=" + std::to_string(step_seconds);
}

}  // namespace corvane::service::security
