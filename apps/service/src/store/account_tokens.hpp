#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/connection.hpp"

namespace corvane::service::store {

// What a one-time account link does.
enum class AccountTokenPurpose { verify_email, reset_password };

namespace account_tokens {

// Replaces any earlier link of the same purpose for the user, so only the newest one works, and
// forgets every link that has lapsed by `now`.
void issue(Connection& connection, std::string_view token_hash, std::string_view user_id,
           AccountTokenPurpose purpose, std::int64_t now, std::int64_t expires_at);
// The user the link belongs to, when it exists, has that purpose and has not expired; the link
// is used up either way.
std::optional<std::string> redeem(Connection& connection, std::string_view token_hash,
                                  AccountTokenPurpose purpose, std::int64_t now);

}  // namespace account_tokens
}  // namespace corvane::service::store
