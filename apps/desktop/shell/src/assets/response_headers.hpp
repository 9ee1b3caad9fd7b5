#pragma once

#include <string_view>
#include <vector>

#include "assets/served_asset.hpp"

namespace corvane::assets {

/// One header of an answer of the embedded interface.
struct ResponseHeader {
  std::string_view name;
  std::string_view value;

  friend bool operator==(const ResponseHeader&, const ResponseHeader&) = default;
};

/// The headers that every web view answers `asset` with: its media type, no caching (the
/// interface changes with the executable), and its Content-Security-Policy when it has one.
/// The values point into `asset`.
std::vector<ResponseHeader> response_headers(const ServedAsset& asset);

}  // namespace corvane::assets
