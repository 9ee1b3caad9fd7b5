#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::service::security {

// The 6-digit, zero-padded TOTP code (HMAC-SHA1, 30-second steps) of `secret` for time step `step`.
std::string totp_code(std::string_view secret, std::int64_t step);

// The step among step-1, step and step+1 of `unix_seconds` (earliest first) whose code is `code`,
// provided it is later than `last_used_step`, so that each code is accepted once; nullopt
// otherwise. A code that is not exactly 6 ASCII digits never matches.
std::optional<std::int64_t> match_totp(std::string_view secret, std::string_view code,
                                       std::int64_t unix_seconds,
                                       std::optional<std::int64_t> last_used_step);

// A new TOTP secret: 20 random bytes.
std::string new_totp_secret();

// The otpauth:// URI that authenticator apps read (usually from a QR code) to enrol `secret`.
std::string otpauth_uri(std::string_view secret, std::string_view account_name);

}  // namespace corvane::service::security
