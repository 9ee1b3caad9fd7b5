#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::service::security {

// How much work and memory one Argon2id hash takes.
struct PasswordCost {
  unsigned long long operations;
  std::size_t memory_bytes;

  // The cost for logins: a fraction of a second on an ordinary computer.
  static PasswordCost interactive();
  // The least cost Argon2id allows; for tests only.
  static PasswordCost minimal();
};

// Hashes and checks passwords with salted Argon2id.
class PasswordHasher {
 public:
  // Hashes at `cost`; throws std::runtime_error when libsodium is out of memory.
  explicit PasswordHasher(PasswordCost cost);

  // The Argon2id encoded string of `password`, salt and cost included; throws std::runtime_error
  // when libsodium is out of memory.
  std::string hash(std::string_view password) const;

  // Whether `password` matches `encoded`; false as well when `encoded` is not a valid hash.
  bool verify(std::string_view encoded, std::string_view password) const;

  // Takes as long as a verify of `password` against a hash at this cost, and matches nothing, so
  // that a login for an unknown address takes as long as one with a wrong password.
  void verify_nothing(std::string_view password) const;

 private:
  PasswordCost cost_;
  // The hash of a random password that no one knows, for verify_nothing.
  std::string unknown_hash_;
};

}  // namespace corvane::service::security
