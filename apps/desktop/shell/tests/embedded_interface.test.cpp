/*
 * Looks up the entry page in the table of embedded assets and checks its text: the title and root
 * element must be there, and each /assets/ path named by a src or href attribute must have its own
 * entry in the table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <string_view>

#include "assets/asset.hpp"

using corvane::assets::Asset;
using corvane::assets::embedded_assets;

namespace {

const Asset* find(std::string_view path) {
  const auto table = embedded_assets();
  const auto it = std::ranges::find(table, path, &Asset::path);
  // The pointer is used after the local table is gone, so this relies on embedded_assets()
  // returning a view of storage that lives on.
  return it == table.end() ? nullptr : &*it;
}

std::string text_of(const Asset& asset) { return {asset.bytes.begin(), asset.bytes.end()}; }

TEST(EmbeddedInterface, EntryPageIsTitledAndHasTheRootElement) {
  const Asset* index = find("/index.html");
  ASSERT_NE(index, nullptr);
  const std::string html = text_of(*index);
  EXPECT_NE(html.find("<title>Corvane</title>"), std::string::npos);
  EXPECT_NE(html.find(R"(<div id="root"></div>)"), std::string::npos);
}

// The entry page names its hashed scripts and style sheets; every one must travel with it.
TEST(EmbeddedInterface, EveryFileTheEntryPageLoadsIsInTheTable) {
  const Asset* index = find("/index.html");
  ASSERT_NE(index, nullptr);
  const std::string html = text_of(*index);
  const std::regex reference{R"#((?:src|href)="(/assets/[^"]+)")#"};
  int references = 0;
  for (std::sregex_iterator it(html.begin(), html.end(), reference), end; it != end; ++it) {
    ++references;
    EXPECT_NE(find((*it)[1].str()), nullptr) << (*it)[1].str();
  }
  // Guards the loop above: if the pattern matched nothing, the test would otherwise pass without
  // checking a single path.
  EXPECT_GT(references, 0);
}

}  // namespace
