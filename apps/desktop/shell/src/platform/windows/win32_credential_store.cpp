/*
 * Keeps secrets as generic credentials in the Windows credential store, found by their target
 * name. Writing, reading and erasing each make one system call and turn its error code into a
 * `CredentialFailure`, which pairs a coarse category with a readable text. The three calls must
 * agree on target and type, since together these identify the entry.
 */
#include "platform/windows/win32_credential_store.hpp"

#include <string>
#include <utility>

#include "platform/windows/wide_text.hpp"
#include "platform/windows/windows_error.hpp"

namespace corvane::platform::windows {
namespace {

CredentialError credential_error(DWORD error) {
  switch (error) {
    case ERROR_NOT_FOUND:
      return CredentialError::not_found;
    case ERROR_NO_SUCH_LOGON_SESSION:
      // A logon session without a credential store, such as that of a service or a network
      // logon.
      return CredentialError::inaccessible;
    default:
      return CredentialError::failed;
  }
}

}  // namespace

void CredentialRelease::operator()(PCREDENTIALW credential) const noexcept {
  // CredFree gives the memory back without clearing it: the secret would stay in the heap.
  SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
  CredFree(credential);
}

CredentialFailure credential_failure(std::string_view what, DWORD error) {
  return {.error = credential_error(error),
          .detail = failure_text(what, HRESULT_FROM_WIN32(error))};
}

std::expected<void, CredentialFailure> Win32CredentialStore::write(
    const CredentialName& name, std::span<const std::byte> secret) {
  // The blob size field is a 32-bit DWORD. Without this check a size of 2^32 + 1 would be narrowed
  // to 1 and a single byte stored as the whole secret.
  if (!std::in_range<DWORD>(secret.size())) {
    return std::unexpected(
        CredentialFailure{.error = CredentialError::failed, .detail = "the secret is too large"});
  }
  // The structure holds bare pointers into these three strings, so they need to be named locals
  // that outlive the CredWriteW call.
  std::wstring target = to_wide(name.target);
  std::wstring comment = to_wide(name.comment);
  std::wstring user = to_wide(name.user);
  CREDENTIALW credential{
      .Flags = 0,
      .Type = CRED_TYPE_GENERIC,
      .TargetName = target.data(),
      .Comment = comment.data(),
      .LastWritten = {},
      .CredentialBlobSize = static_cast<DWORD>(secret.size()),
      // CredWriteW only reads the blob; the structure serves CredReadW's results too, so its
      // field is not const.
      .CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<std::byte*>(secret.data())),
      .Persist = CRED_PERSIST_ENTERPRISE,
      .AttributeCount = 0,
      .Attributes = nullptr,
      .TargetAlias = nullptr,
      .UserName = user.data(),
  };
  // An existing credential with the same target and type is overwritten, so replacing a secret
  // needs no erase first.
  if (CredWriteW(&credential, 0) == 0) {
    return std::unexpected(credential_failure("CredWriteW", GetLastError()));
  }
  return {};
}

std::expected<SecretBytes, CredentialFailure> Win32CredentialStore::read(
    const CredentialName& name) {
  PCREDENTIALW received = nullptr;
  if (CredReadW(to_wide(name.target).c_str(), CRED_TYPE_GENERIC, 0, &received) == 0) {
    return std::unexpected(credential_failure("CredReadW", GetLastError()));
  }
  // Only a successful read hands over a buffer, so ownership is taken after the check. The
  // returned value is built before this local is destroyed, while the blob is still readable.
  const UniqueCredential credential(received);
  return SecretBytes(std::span(reinterpret_cast<const std::byte*>(credential->CredentialBlob),
                               credential->CredentialBlobSize));
}

std::expected<void, CredentialFailure> Win32CredentialStore::erase(const CredentialName& name) {
  // Erasing a name that has no entry is reported as `not_found` rather than as success.
  if (CredDeleteW(to_wide(name.target).c_str(), CRED_TYPE_GENERIC, 0) == 0) {
    return std::unexpected(credential_failure("CredDeleteW", GetLastError()));
  }
  return {};
}

}  // namespace corvane::platform::windows
