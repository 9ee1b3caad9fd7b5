#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/secret_bytes.hpp"

namespace corvane::secrets {

/// The most UTF-16 code units a secret may hold: the credential store keeps at most 2560 bytes.
inline constexpr std::size_t kMostSecretUnits = 1280;

/// The text as UTF-16 little-endian bytes without a terminator, checked against the limit
/// before anything is allocated. Fails when the text is not UTF-8 or is too long.
std::expected<platform::SecretBytes, std::string> encode_utf16le(std::string_view text);

/// The UTF-8 text that UTF-16 little-endian bytes hold. Fails on an odd number of bytes or a
/// surrogate without its partner.
std::expected<std::string, std::string> decode_utf16le(std::span<const std::byte> bytes);

}  // namespace corvane::secrets
