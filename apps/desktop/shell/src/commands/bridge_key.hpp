#pragma once

#include <string>
#include <string_view>

namespace corvane::commands {

/// A fresh key for this process: 32 random bytes as 64 lowercase hex digits. Only the page
/// script knows it, so messages from any other page are told apart by its absence.
std::string generate_bridge_key();

/// Whether `offered` is `key`, taking the same time wherever the first difference lies.
bool same_key(std::string_view offered, std::string_view key);

}  // namespace corvane::commands
