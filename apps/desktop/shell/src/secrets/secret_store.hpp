#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/credential_store.hpp"

namespace corvane::secrets {

/// The one secret the application keeps (the interface's sign-in record), stored as a single
/// credential of the user's credential store in UTF-16LE. Every call opens the credential anew.
class SecretStore {
 public:
  /// Keeps the secret in `store` (which must outlive this) under `name`.
  SecretStore(platform::CredentialStore& store, platform::CredentialName name)
      : store_(store), name_(name) {}

  /// Stores the text, replacing the earlier one; deletes the secret when there is no text. A
  /// text of more than 1280 UTF-16 units is refused before anything is written.
  std::expected<void, std::string> save(std::optional<std::string_view> text);
  /// The stored text, or nothing when none is stored.
  std::expected<std::optional<std::string>, std::string> load();

 private:
  platform::CredentialStore& store_;
  platform::CredentialName name_;
};

}  // namespace corvane::secrets
