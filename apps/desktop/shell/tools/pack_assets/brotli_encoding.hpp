#pragma once

#include <optional>
#include <span>
#include <vector>

namespace corvane::pack_assets {

/// The bytes as one Brotli stream at the highest quality and the largest standard window;
/// nothing when the encoder fails.
std::optional<std::vector<unsigned char>> brotli_encode(std::span<const unsigned char> bytes);

}  // namespace corvane::pack_assets
