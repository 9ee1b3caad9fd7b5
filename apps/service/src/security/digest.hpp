#pragma once

#include <array>
#include <string_view>

namespace corvane::service::security {

// HMAC-SHA256 of `message` under `key`.
std::array<unsigned char, 32> hmac_sha256(std::string_view key, std::string_view message);

// HMAC-SHA1 of `message` under `key`; only TOTP and TURN credentials still need SHA-1.
std::array<unsigned char, 20> hmac_sha1(std::string_view key, std::string_view message);

// SHA-256 of `bytes`.
std::array<unsigned char, 32> sha256(std::string_view bytes);

// Whether two texts are equal; the time taken depends on their lengths, never on their content.
bool equal_in_constant_time(std::string_view left, std::string_view right);

}  // namespace corvane::service::security
