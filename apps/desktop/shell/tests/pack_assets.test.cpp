/*
 * Compares the embedded asset table with the fixture folder on disk, first by path and order, then
 * byte by byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/asset.hpp"

namespace fs = std::filesystem;
using corvane::assets::embedded_assets;

namespace {

const fs::path fixture{CORVANE_FIXTURE_DIR};

std::vector<unsigned char> file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> fixture_paths() {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(fixture)) {
    if (entry.is_regular_file()) {
      paths.push_back("/" + entry.path().lexically_relative(fixture).generic_string());
    }
  }
  // Directory iteration has no fixed order. Only this side is sorted, so the comparison also
  // checks the table's own order.
  std::ranges::sort(paths);
  return paths;
}

TEST(PackAssets, TableHoldsEveryFileOfTheFolderSortedByPath) {
  std::vector<std::string> packed;
  for (const auto& asset : embedded_assets()) packed.emplace_back(asset.path);
  EXPECT_EQ(packed, fixture_paths());
}

// The fixture holds every byte value, an empty file and a name outside ASCII.
TEST(PackAssets, EveryFileKeepsItsExactBytes) {
  for (const auto& asset : embedded_assets()) {
    SCOPED_TRACE(std::string(asset.path));
    // relative_path drops the leading slash; joining an absolute path would discard the fixture
    // folder on POSIX systems.
    const auto expected = file_bytes(fixture / fs::path(asset.path).relative_path());
    EXPECT_TRUE(std::ranges::equal(asset.bytes, expected));
  }
}

}  // namespace
