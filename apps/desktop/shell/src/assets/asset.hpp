#pragma once

#include <span>
#include <string_view>

namespace corvane::assets {

/// One file of the embedded interface: its path from the site root ("/index.html", UTF-8) and
/// its bytes as one Brotli stream.
struct Asset {
  std::string_view path;
  std::span<const unsigned char> bytes;
};

/// The table that the build generates from the interface's output folder, sorted by path.
std::span<const Asset> embedded_assets();

}  // namespace corvane::assets
