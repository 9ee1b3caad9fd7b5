/*
 * Saves, deletes and loads one text secret through the platform's credential store, converting
 * between the caller's UTF-8 and the stored UTF-16LE. A credential that is not found counts as a
 * normal outcome in both directions; other store failures become one readable sentence through
 * failure_text.
 */
#include "secrets/secret_store.hpp"

#include "secrets/utf16_secret.hpp"

namespace corvane::secrets {
namespace {

using platform::CredentialError;
using platform::CredentialFailure;

std::string failure_text(const CredentialFailure& failure) {
  const std::string what = failure.error == CredentialError::inaccessible
                               ? "the platform's secure storage cannot be accessed"
                               : "the platform's secure storage failed";
  return failure.detail.empty() ? what : what + ": " + failure.detail;
}

}  // namespace

std::expected<void, std::string> SecretStore::save(std::optional<std::string_view> text) {
  if (!text) {
    const auto erased = store_.erase(name_);
    // Nothing stored is what deleting asks for.
    if (!erased && erased.error().error != CredentialError::not_found) {
      return std::unexpected(failure_text(erased.error()));
    }
    return {};
  }
  // Encoding comes before the write, so a text that is refused leaves the earlier secret in place.
  const auto encoded = encode_utf16le(*text);
  if (!encoded) return std::unexpected(encoded.error());
  if (const auto written = store_.write(name_, encoded->bytes()); !written) {
    return std::unexpected(failure_text(written.error()));
  }
  return {};
}

std::expected<std::optional<std::string>, std::string> SecretStore::load() {
  const auto stored = store_.read(name_);
  if (!stored) {
    // An empty optional inside a successful result lets callers tell "nothing stored" from a
    // failed read.
    if (stored.error().error == CredentialError::not_found) return std::nullopt;
    return std::unexpected(failure_text(stored.error()));
  }
  auto text = decode_utf16le(stored->bytes());
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

}  // namespace corvane::secrets
