/*
 * Draws random bytes, tokens and decimal text from libsodium, making sure that the library is
 * initialised before each draw.
 */
#include "security/random.hpp"

#include <sodium.h>

#include <cstdint>

#include "web/byte_encodings.hpp"
#include "security/libsodium.hpp"

namespace corvane::service::security {
namespace {

constexpr std::size_t token_bytes = 32;
constexpr std::uint32_t first_public_id = 100'000'000;
constexpr std::uint32_t public_id_count = 900'000'000;

}  // namespace

std::string random_bytes(std::size_t count) {
  initialize_libsodium();
  std::string bytes(count, '\0');
  randombytes_buf(bytes.data(), bytes.size());
  return bytes;
}

std::string random_token() { return web::base64url_encode(random_bytes(token_bytes)); }

std::string random_public_id() {
  initialize_libsodium();
  // The bound is exclusive, so the largest sum is 100000000 + 899999999 = 999999999.
  return std::to_string(first_public_id + randombytes_uniform(public_id_count));
}

std::string random_digits(std::size_t count) {
  initialize_libsodium();
  std::string digits(count, '0');
  for (char& digit : digits) {
    // A random byte modulo 10 would favour 0 to 5, since 256 leaves 6 over; randombytes_uniform
    // has no such bias.
    digit = static_cast<char>('0' + randombytes_uniform(10));
  }
  return digits;
}

}  // namespace corvane::service::security
