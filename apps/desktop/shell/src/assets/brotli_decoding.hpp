#pragma once

#include <expected>
#include <span>
#include <string>

namespace corvane::assets {

/// The bytes that one complete Brotli stream holds; an error text when the stream is corrupt,
/// cut short or followed by other bytes.
std::expected<std::string, std::string> brotli_decode(std::span<const unsigned char> stream);

}  // namespace corvane::assets
