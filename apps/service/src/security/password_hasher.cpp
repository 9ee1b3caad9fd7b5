/*
 * Hashes passwords with libsodium into strings that carry their own salt and cost, and checks
 * passwords against them. The constructor also hashes a random password, and verify_nothing runs a
 * full verify against that hash, so it does the work of a real check.
 */
#include "security/password_hasher.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

#include "security/libsodium.hpp"
#include "security/random.hpp"

namespace corvane::service::security {
namespace {

// libsodium wants a real pointer even for an empty password.
const char* characters_of(std::string_view text) { return text.empty() ? "" : text.data(); }

}  // namespace

PasswordCost PasswordCost::interactive() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordCost PasswordCost::minimal() {
  return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

// cost_ is declared before unknown_hash_ and so is set first, which matters because hash() reads
// it.
PasswordHasher::PasswordHasher(PasswordCost cost)
    : cost_(cost), unknown_hash_(hash(random_bytes(32))) {}

std::string PasswordHasher::hash(std::string_view password) const {
  initialize_libsodium();
  std::array<char, crypto_pwhash_STRBYTES> encoded{};
  if (crypto_pwhash_str_alg(encoded.data(), characters_of(password), password.size(),
                            cost_.operations, cost_.memory_bytes,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("out of memory while hashing a password");
  }
  // The text is NUL-terminated within the array, so the returned string stops there and leaves out
  // the padding.
  return encoded.data();
}

bool PasswordHasher::verify(std::string_view encoded, std::string_view password) const {
  initialize_libsodium();
  // libsodium reads the encoded hash as a C string, which would end at an embedded NUL.
  if (encoded.contains('\0')) {
    return false;
  }
  const std::string terminated(encoded);
  // Salt and cost are read from the encoded string, not from cost_, so hashes made at another cost
  // still verify.
  return crypto_pwhash_str_verify(terminated.c_str(), characters_of(password), password.size()) ==
         0;
}

void PasswordHasher::verify_nothing(std::string_view password) const {
  static_cast<void>(verify(unknown_hash_, password));
}

}  // namespace corvane::service::security
