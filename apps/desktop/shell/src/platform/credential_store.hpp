#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/secret_bytes.hpp"

namespace corvane::platform {

/// How a credential is named. Stores key it by `target` (Windows) or by `service` and `user`
/// (the Secret Service); `comment` names the component and version that wrote it.
struct CredentialName {
  std::string_view service;
  std::string_view user;
  std::string_view target;
  std::string_view comment;
};

/// Why the credential store did not do what was asked.
enum class CredentialError {
  /// No credential has the name.
  not_found,
  /// The store cannot be reached at all, such as a logon session without credential storage.
  inaccessible,
  /// Any other failure.
  failed,
};

/// A failure of the credential store, with the system's own account of it.
struct CredentialFailure {
  CredentialError error = CredentialError::failed;
  /// The system's error, such as "CredReadW failed (0x80070520)"; may be empty for not_found.
  std::string detail;
};

/// The user's credential store: one generic credential's secret bytes, kept under the user's
/// logon. Every call opens the credential anew; nothing is cached.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  /// Stores `secret` (possibly empty) as the credential, replacing any earlier one whole.
  virtual std::expected<void, CredentialFailure> write(const CredentialName& name,
                                                       std::span<const std::byte> secret) = 0;
  /// The credential's secret bytes.
  virtual std::expected<SecretBytes, CredentialFailure> read(const CredentialName& name) = 0;
  /// Removes the credential.
  virtual std::expected<void, CredentialFailure> erase(const CredentialName& name) = 0;
};

}  // namespace corvane::platform
