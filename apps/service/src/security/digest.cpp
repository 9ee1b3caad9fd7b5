/*
 * Computes digests and MACs through OpenSSL and compares texts through libsodium. Both HMAC
 * functions share one template that fixes the output size at compile time. A failure or an
 * unexpected length is thrown, so a digest that is returned is complete. Input goes through
 * bytes_of on its way to either library, as an empty view may hold a null pointer.
 */
#include "security/digest.hpp"

#include <openssl/evp.h>
#include <sodium.h>

#include <cstddef>
#include <stdexcept>

#include "security/libsodium.hpp"

namespace corvane::service::security {
namespace {

// OpenSSL wants a real pointer even for an empty buffer.
const unsigned char* bytes_of(std::string_view text) {
  static constexpr unsigned char empty = 0;
  return text.empty() ? &empty : reinterpret_cast<const unsigned char*>(text.data());
}

// `size` must be the output length of the named digest, 32 bytes for SHA256 and 20 for SHA1; with
// a larger one `written` differs from it and the call throws.
template <std::size_t size>
std::array<unsigned char, size> hmac(const char* digest, std::string_view key,
                                     std::string_view message) {
  std::array<unsigned char, size> mac{};
  std::size_t written = 0;
  // Fails only when OpenSSL cannot allocate or lacks the digest, never for any key or message.
  if (EVP_Q_mac(nullptr, "HMAC", nullptr, digest, nullptr, bytes_of(key), key.size(),
                bytes_of(message), message.size(), mac.data(), mac.size(), &written) == nullptr ||
      written != size) {
    throw std::runtime_error("HMAC failed");
  }
  return mac;
}

}  // namespace

std::array<unsigned char, 32> hmac_sha256(std::string_view key, std::string_view message) {
  return hmac<32>("SHA256", key, message);
}

std::array<unsigned char, 20> hmac_sha1(std::string_view key, std::string_view message) {
  return hmac<20>("SHA1", key, message);
}

std::array<unsigned char, 32> sha256(std::string_view bytes) {
  std::array<unsigned char, 32> digest{};
  std::size_t written = 0;
  if (EVP_Q_digest(nullptr, "SHA256", nullptr, bytes_of(bytes), bytes.size(), digest.data(),
                   &written) == 0 ||
      written != digest.size()) {
    throw std::runtime_error("SHA-256 failed");
  }
  return digest;
}

bool equal_in_constant_time(std::string_view left, std::string_view right) {
  initialize_libsodium();
  // The sizes are compared first because sodium_memcmp reads left.size() bytes from both sides;
  // two empty texts are equal.
  return left.size() == right.size() &&
         sodium_memcmp(bytes_of(left), bytes_of(right), left.size()) == 0;
}

}  // namespace corvane::service::security
