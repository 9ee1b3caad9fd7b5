/*
 * Stands in for the platform's credential store with a map that tests can read, fill and make
 * fail. In write, read and erase a breakdown throws first, then a set failure is returned, and
 * only then is the map touched.
 */
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/credential_store.hpp"

namespace corvane::test_support {

/// A credential store in memory, keyed by target, that fails where the test says.
class FakeCredentialStore final : public platform::CredentialStore {
 public:
  std::expected<void, platform::CredentialFailure> write(
      const platform::CredentialName& name, std::span<const std::byte> secret) override {
    // Counted before the checks, so attempts that fail or throw count too. An unchanged count
    // proves that write was not called.
    ++writes;
    check_breakdown();
    if (failure) return std::unexpected(*failure);
    // Creates the entry or replaces its old bytes entirely.
    entries[std::string(name.target)].assign(secret.begin(), secret.end());
    return {};
  }

  std::expected<platform::SecretBytes, platform::CredentialFailure> read(
      const platform::CredentialName& name) override {
    check_breakdown();
    if (failure) return std::unexpected(*failure);
    const auto found = entries.find(std::string(name.target));
    if (found == entries.end()) return std::unexpected(not_found());
    return platform::SecretBytes(found->second);
  }

  std::expected<void, platform::CredentialFailure> erase(
      const platform::CredentialName& name) override {
    check_breakdown();
    if (failure) return std::unexpected(*failure);
    // The map returns how many entries it removed; zero means the target was not stored.
    if (entries.erase(std::string(name.target)) == 0) return std::unexpected(not_found());
    return {};
  }

  // Open to tests, which can inspect the raw bytes or plant a malformed entry without going
  // through write.
  std::map<std::string, std::vector<std::byte>> entries;
  /// Set: every call fails so.
  std::optional<platform::CredentialFailure> failure;
  std::size_t writes = 0;
  /// Set: every call throws, as a store that runs out of memory would.
  bool throws = false;

 private:
  void check_breakdown() const {
    if (throws) throw std::runtime_error("the store broke down");
  }

  static platform::CredentialFailure not_found() {
    return {.error = platform::CredentialError::not_found, .detail = "Element not found."};
  }
};

}  // namespace corvane::test_support
