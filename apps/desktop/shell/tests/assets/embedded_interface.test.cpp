#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset.hpp"
#include "assets/brotli_decoding.hpp"
#include "assets/serve_asset.hpp"

namespace corvane::assets {
namespace {

std::string decoded(const Asset& asset) { return brotli_decode(asset.bytes).value(); }

// Names carry a content hash that changes with every build, so each file is known by its role.
std::vector<std::string> expected_files() {
  std::vector<std::string> files{R"(/index\.html)", R"(/assets/index-[^/]+\.js)",
                                 R"(/assets/screenshot-[^/]+\.js)", R"(/assets/index-[^/]+\.css)"};
  const std::vector<std::pair<std::string, std::vector<std::string>>> fonts{
      {"inter",
       {"latin", "latin-ext", "cyrillic", "cyrillic-ext", "greek", "greek-ext", "vietnamese"}},
      {"jetbrains-mono", {"latin", "latin-ext", "cyrillic", "greek", "vietnamese"}},
      {"bricolage-grotesque", {"latin", "latin-ext", "vietnamese"}},
  };
  for (const auto& [family, subsets] : fonts) {
    for (const auto& subset : subsets) {
      files.push_back("/assets/" + family + "-" + subset + R"(-wght-[^/]+\.woff2)");
    }
  }
  return files;
}

// The entry page, the main script, the screenshot script, the style sheet and 15 variable fonts.
TEST(EmbeddedInterface, HoldsEachFileOfTheInterfaceBuildOnce) {
  const auto table = embedded_assets();
  const auto files = expected_files();
  ASSERT_EQ(files.size(), 19U);
  EXPECT_EQ(table.size(), files.size());
  for (const auto& file : files) {
    const std::regex pattern{file};
    EXPECT_EQ(std::ranges::count_if(table,
                                    [&](const Asset& asset) {
                                      return std::regex_match(asset.path.begin(), asset.path.end(),
                                                              pattern);
                                    }),
              1)
        << file;
  }
}

TEST(EmbeddedInterface, EveryFileDecodes) {
  for (const auto& asset : embedded_assets()) {
    const auto bytes = brotli_decode(asset.bytes);
    ASSERT_TRUE(bytes.has_value()) << asset.path << ": " << bytes.error();
    EXPECT_FALSE(bytes->empty()) << asset.path;
  }
}

TEST(EmbeddedInterface, EntryPageIsTitledHasTheRootElementAndThePolicy) {
  const auto page = serve_asset(embedded_assets(), "/");
  EXPECT_NE(page.bytes.find("<title>Corvane</title>"), std::string::npos);
  EXPECT_NE(page.bytes.find(R"(<div id="root"></div>)"), std::string::npos);
  EXPECT_EQ(page.media_type, "text/html; charset=utf-8");
  EXPECT_EQ(page.content_security_policy, kContentSecurityPolicy);
}

// Every address in `text` that `reference` captures, each of which must be in the table.
int expect_all_in_table(const std::string& text, const std::regex& reference) {
  int references = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), reference), end; it != end; ++it) {
    ++references;
    EXPECT_NE(find_asset(embedded_assets(), (*it)[1].str()), nullptr) << (*it)[1].str();
  }
  return references;
}

// The entry page names its hashed script and style sheet, and the style sheet its fonts; every
// one must travel with it, or the interface starts without it and nothing says why.
TEST(EmbeddedInterface, EveryFileThePagesLoadIsInTheTable) {
  const auto* index = find_asset(embedded_assets(), "/index.html");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(expect_all_in_table(decoded(*index), std::regex{R"#((?:src|href)="(/assets/[^"]+)")#"}),
            2);
  int fonts = 0;
  for (const auto& asset : embedded_assets()) {
    if (asset.path.ends_with(".css")) {
      fonts +=
          expect_all_in_table(decoded(asset), std::regex{R"#(url\((/assets/[^)]+\.woff2)\))#"});
    }
  }
  EXPECT_EQ(fonts, 15);
}

}  // namespace
}  // namespace corvane::assets
