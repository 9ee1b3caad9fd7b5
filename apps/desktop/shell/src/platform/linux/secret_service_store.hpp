#pragma once

#include <cstddef>
#include <expected>
#include <span>

#include "platform/credential_store.hpp"

namespace corvane::platform::posix {

/// The credential store on Linux: one item of the Secret Service's default collection per name,
/// found by its `service` and `user` attributes and labelled with the target, through libsecret.
/// Names must be UTF-8 text without NULs. It holds nothing itself, so it opens even when no Secret
/// Service runs; each call then fails as `inaccessible`. The keyring may ask the user (to unlock
/// a locked collection) and the call waits for the answer.
class SecretServiceStore final : public CredentialStore {
 public:
  /// Stores the bytes as a binary secret in the default collection, replacing the name's item.
  std::expected<void, CredentialFailure> write(const CredentialName& name,
                                               std::span<const std::byte> secret) override;
  /// The secret of the name's item, wherever the Secret Service keeps it.
  std::expected<SecretBytes, CredentialFailure> read(const CredentialName& name) override;
  /// Removes the name's item.
  std::expected<void, CredentialFailure> erase(const CredentialName& name) override;
};

}  // namespace corvane::platform::posix
