/*
 * Compares the embedded asset table with the fixture folder, read from disk while the tests run.
 * The paths must match exactly, and each file's bytes must come back both from decoding its stream
 * directly and from requesting it through serve_asset under an escaped path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/asset.hpp"
#include "assets/brotli_decoding.hpp"
#include "assets/serve_asset.hpp"

namespace fs = std::filesystem;
using corvane::assets::brotli_decode;
using corvane::assets::embedded_assets;
using corvane::assets::serve_asset;

namespace {

const fs::path fixture{CORVANE_FIXTURE_DIR};

std::string file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> fixture_paths() {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(fixture)) {
    if (entry.is_regular_file()) {
      // The generic form uses "/" on every platform, and the UTF-8 bytes are then copied because
      // u8string is not a std::string.
      const auto name = entry.path().lexically_relative(fixture).generic_u8string();
      paths.push_back("/" + std::string(name.begin(), name.end()));
    }
  }
  // Directory iteration has no specified order, so the list is sorted before it is compared.
  std::ranges::sort(paths);
  return paths;
}

fs::path fixture_file(std::string_view path) {
  // relative_path drops the leading "/", which would otherwise make the join discard the fixture
  // folder. Going through u8string has the name read as UTF-8, not in the platform's narrow
  // encoding.
  return fixture / fs::path(std::u8string(path.begin(), path.end())).relative_path();
}

// Every byte but letters, digits and "/" escaped, as a browser may send a name.
std::string percent_encoded(std::string_view path) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::string encoded;
  // Unsigned bytes keep isalnum defined and the hex indexes within 0 to 15: 0xC3 gives hex[12] and
  // hex[3], so "%C3".
  for (const unsigned char c : path) {
    if (std::isalnum(c) != 0 || c == '/') {
      encoded += static_cast<char>(c);
    } else {
      encoded += {'%', hex[c >> 4], hex[c & 15]};
    }
  }
  return encoded;
}

TEST(PackAssets, TableHoldsEveryFileOfTheFolderSortedByPath) {
  std::vector<std::string> packed;
  for (const auto& asset : embedded_assets()) packed.emplace_back(asset.path);
  // Comparing whole vectors also catches a wrong order, a duplicate or an extra entry.
  EXPECT_EQ(packed, fixture_paths());
}

// The fixture holds every byte value, an empty file and a name outside ASCII.
TEST(PackAssets, EveryFileDecodesToItsExactBytes) {
  for (const auto& asset : embedded_assets()) {
    SCOPED_TRACE(std::string(asset.path));
    const auto decoded = brotli_decode(asset.bytes);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(*decoded, file_bytes(fixture_file(asset.path)));
  }
}

TEST(PackAssets, EveryFileIsServedUnderItsEscapedPath) {
  for (const auto& asset : embedded_assets()) {
    const auto request = percent_encoded(asset.path);
    SCOPED_TRACE(request);
    EXPECT_EQ(serve_asset(embedded_assets(), request).bytes, file_bytes(fixture_file(asset.path)));
  }
}

}  // namespace
