#include "assets/serve_asset.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brotli_encoding.hpp"

namespace corvane::assets {
namespace {

// An asset table as the packer builds it, sorted and Brotli-encoded, from (path, content) pairs.
class Table {
 public:
  struct File {
    std::string path;
    std::string content;
  };

  Table(std::initializer_list<File> files) {
    for (const auto& [path, content] : files) {
      streams_.push_back({path, pack_assets::brotli_encode(
                                    std::vector<unsigned char>(content.begin(), content.end()))
                                    .value()});
    }
    std::ranges::sort(streams_, {}, &Stream::path);
    for (const auto& stream : streams_) assets_.push_back({stream.path, stream.bytes});
  }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  [[nodiscard]] std::span<const Asset> assets() const { return assets_; }

 private:
  struct Stream {
    std::string path;
    std::vector<unsigned char> bytes;
  };
  std::vector<Stream> streams_;
  std::vector<Asset> assets_;  // views into streams_, which never changes after construction
};

// Every file holds its own path, so an answer shows which entry served it.
const Table& site() {
  static const Table table{
      {"/index.html", "/index.html"},
      {"/about.html", "/about.html"},
      {"/docs/index.html", "/docs/index.html"},
      {"/guide", "/guide"},
      {"/guide.html", "/guide.html"},
      {"/help.html", "/help.html"},
      {"/help/index.html", "/help/index.html"},
      {"/assets/app.js", "/assets/app.js"},
      {"/assets/style.css", "/assets/style.css"},
      {"/assets/font.woff2", "/assets/font.woff2"},
      {"/assets/gr\u00f6\u00dfe.txt", "/assets/gr\u00f6\u00dfe.txt"},
      {"/assets/50%.txt", "/assets/50%.txt"},
  };
  return table;
}

struct Lookup {
  std::string_view request;
  std::string_view served;
};

class LookupTest : public ::testing::TestWithParam<Lookup> {};

TEST_P(LookupTest, ServesTheFirstMatchingEntry) {
  EXPECT_EQ(serve_asset(site().assets(), GetParam().request).bytes, GetParam().served);
}

// The path itself, then path + ".html", then path + "/index.html".
INSTANTIATE_TEST_SUITE_P(
    Order, LookupTest,
    ::testing::Values(Lookup{"/index.html", "/index.html"},
                      Lookup{"/assets/app.js", "/assets/app.js"}, Lookup{"/about", "/about.html"},
                      Lookup{"/index", "/index.html"}, Lookup{"/docs", "/docs/index.html"},
                      Lookup{"/guide", "/guide"}, Lookup{"/help", "/help.html"},
                      Lookup{"/help/index.html", "/help/index.html"}));

// One trailing slash goes; the site root is the entry page.
INSTANTIATE_TEST_SUITE_P(TrailingSlash, LookupTest,
                         ::testing::Values(Lookup{"/", "/index.html"}, Lookup{"", "/index.html"},
                                           Lookup{"/about/", "/about.html"},
                                           Lookup{"/docs/", "/docs/index.html"},
                                           Lookup{"/assets/app.js/", "/assets/app.js"}));

// What names no file is answered with the entry page, so the interface starts on any address.
INSTANTIATE_TEST_SUITE_P(
    EntryPageForTheRest, LookupTest,
    ::testing::Values(Lookup{"/assets/index-1a2b3c4d.js", "/index.html"},
                      Lookup{"/devices/123", "/index.html"}, Lookup{"/ABOUT", "/index.html"},
                      Lookup{"/docs//", "/index.html"}, Lookup{"/assets/../about", "/index.html"},
                      Lookup{"/%zz", "/index.html"}, Lookup{"/assets/app.js%", "/index.html"}));

// The web view hands over the URL path: without its query and fragment, escapes decoded.
INSTANTIATE_TEST_SUITE_P(UrlForms, LookupTest,
                         ::testing::Values(Lookup{"/assets/app.js?v=2", "/assets/app.js"},
                                           Lookup{"/assets/app.js#top", "/assets/app.js"},
                                           Lookup{"/about?tab=1#top", "/about.html"},
                                           Lookup{"/?connect=1", "/index.html"},
                                           Lookup{"/assets/gr%C3%B6%C3%9Fe.txt",
                                                  "/assets/gr\u00f6\u00dfe.txt"},
                                           Lookup{"/assets/50%25.txt", "/assets/50%.txt"},
                                           Lookup{"/assets/%61pp.js", "/assets/app.js"},
                                           Lookup{"/assets/app.js%3Fv=2", "/index.html"},
                                           Lookup{"/docs%2F", "/docs/index.html"}));

struct Headers {
  std::string_view request;
  std::string_view media_type;
  std::string_view content_security_policy;
};

class HeadersTest : public ::testing::TestWithParam<Headers> {};

TEST_P(HeadersTest, FollowTheServedFile) {
  const auto answer = serve_asset(site().assets(), GetParam().request);
  EXPECT_EQ(answer.media_type, GetParam().media_type);
  EXPECT_EQ(answer.content_security_policy, GetParam().content_security_policy);
}

constexpr std::string_view html = "text/html; charset=utf-8";

// Only HTML carries the policy; a missing script is answered with the entry page, policy and all.
INSTANTIATE_TEST_SUITE_P(
    Files, HeadersTest,
    ::testing::Values(Headers{"/", html, kContentSecurityPolicy},
                      Headers{"/docs", html, kContentSecurityPolicy},
                      Headers{"/assets/missing-1a2b3c4d.js", html, kContentSecurityPolicy},
                      Headers{"/assets/app.js", "text/javascript; charset=utf-8", ""},
                      Headers{"/assets/style.css", "text/css; charset=utf-8", ""},
                      Headers{"/assets/font.woff2", "font/woff2", ""},
                      Headers{"/assets/gr%C3%B6%C3%9Fe.txt", "text/plain; charset=utf-8", ""},
                      Headers{"/guide", "application/octet-stream", ""}));

TEST(ContentSecurityPolicy, AllowsTheInterfaceItsOwnOriginTheBridgeAndTheService) {
  EXPECT_EQ(kContentSecurityPolicy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' https: data: blob:; media-src 'self' blob:; "
            "connect-src 'self' ipc: http://ipc.localhost https: wss: "
            "http://localhost:5080 ws://localhost:5080");
}

TEST(FindAsset, FindsOnlyExactPaths) {
  for (const auto& asset : site().assets())
    EXPECT_EQ(find_asset(site().assets(), asset.path), &asset);
  for (const std::string_view path :
       {"", "/", "/about", "/assets/app", "/zzz", "/assets/app.js "}) {
    EXPECT_EQ(find_asset(site().assets(), path), nullptr) << path;
  }
}

// A table without an entry page or with a stream that does not decode can only come from a
// damaged executable; serving must stop rather than answer with the wrong bytes.
TEST(ServeAssetDeathTest, StopsOnADamagedTable) {
  const Table without_entry_page{{"/assets/app.js", "app"}};
  EXPECT_DEATH(serve_asset(without_entry_page.assets(), "/devices"), "");

  constexpr unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff};
  const Asset corrupt[] = {{"/index.html", garbage}};
  EXPECT_DEATH(serve_asset(corrupt, "/"), "");
}

}  // namespace
}  // namespace corvane::assets
