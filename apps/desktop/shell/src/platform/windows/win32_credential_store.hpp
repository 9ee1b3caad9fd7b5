#pragma once

#include <windows.h>
// wincred.h needs the types that windows.h declares.
#include <wincred.h>

#include <expected>
#include <memory>
#include <span>
#include <string_view>

#include "platform/credential_store.hpp"

namespace corvane::platform::windows {

/// Gives back a credential that CredReadW handed out, its secret overwritten with zeros first.
struct CredentialRelease {
  /// SecureZeroMemory on the blob, then CredFree.
  void operator()(PCREDENTIALW credential) const noexcept;
};

/// A credential that CredReadW handed out.
using UniqueCredential = std::unique_ptr<CREDENTIALW, CredentialRelease>;

/// The failure of the credential function `what` that ended with the Win32 error `error`.
CredentialFailure credential_failure(std::string_view what, DWORD error);

/// Generic credentials in the user's Windows Credential Manager, kept with the user's profile
/// (CRED_PERSIST_ENTERPRISE, which roams with it).
class Win32CredentialStore final : public CredentialStore {
 public:
  /// CredWriteW of a generic credential with the name's target, user and comment.
  std::expected<void, CredentialFailure> write(const CredentialName& name,
                                               std::span<const std::byte> secret) override;
  /// CredReadW of the generic credential of the name's target.
  std::expected<SecretBytes, CredentialFailure> read(const CredentialName& name) override;
  /// CredDeleteW of the generic credential of the name's target.
  std::expected<void, CredentialFailure> erase(const CredentialName& name) override;
};

}  // namespace corvane::platform::windows
