/*
 * Checks media_type_for through one parameterized test fed by three tables: known extensions, a
 * few of them in other letter case, and paths that fall back to application/octet-stream. A row
 * pairs a path with the type expected for it. The paths are only text to the function, so no such
 * file has to exist.
 */
#include "web/media_types.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace corvane::web {
namespace {

// Views are enough as parameters, since the rows are string literals, which live as long as the
// program.
class MediaTypeTest
    : public ::testing::TestWithParam<std::pair<std::string_view, std::string_view>> {};

TEST_P(MediaTypeTest, FollowsTheExtension) {
  const auto [path, media_type] = GetParam();
  EXPECT_EQ(media_type_for(path), media_type);
}

// Has a row for each of the fifteen entries of the table in media_types.cpp; a new entry goes
// untested until it gets one here. "app.js.map" takes the type of ".map", not of ".js", because
// the last dot decides.
INSTANTIATE_TEST_SUITE_P(
    KnownExtensions, MediaTypeTest,
    ::testing::Values(std::pair{"index.html", "text/html; charset=utf-8"},
                      std::pair{"/assets/app-abc123.js", "text/javascript; charset=utf-8"},
                      std::pair{"worker.mjs", "text/javascript; charset=utf-8"},
                      std::pair{"style.css", "text/css; charset=utf-8"},
                      std::pair{"data.json", "application/json"},
                      std::pair{"app.js.map", "application/json"},
                      std::pair{"site.webmanifest", "application/manifest+json"},
                      std::pair{"robots.txt", "text/plain; charset=utf-8"},
                      std::pair{"logo.svg", "image/svg+xml"}, std::pair{"logo.png", "image/png"},
                      std::pair{"photo.jpg", "image/jpeg"}, std::pair{"photo.jpeg", "image/jpeg"},
                      std::pair{"photo.webp", "image/webp"},
                      std::pair{"favicon.ico", "image/x-icon"},
                      std::pair{"/assets/inter-latin-wght-normal-B-_oQOMI.woff2", "font/woff2"}));

// Case is folded on the path's side alone, so ".WOFF2" matches the table's ".woff2"; an upper-case
// letter in a table entry would never match.
INSTANTIATE_TEST_SUITE_P(AnyCase, MediaTypeTest,
                         ::testing::Values(std::pair{"INDEX.HTML", "text/html; charset=utf-8"},
                                           std::pair{"/assets/Font.WOFF2", "font/woff2"},
                                           std::pair{"Photo.JpEg", "image/jpeg"}));

// Only the last segment's own extension counts: no extension, an unknown one, a dot in a folder
// name or a hidden file's leading dot all mean "some bytes".
INSTANTIATE_TEST_SUITE_P(Unknown, MediaTypeTest,
                         ::testing::Values(std::pair{"archive.bin", "application/octet-stream"},
                                           std::pair{"LICENSE", "application/octet-stream"},
                                           std::pair{"", "application/octet-stream"},
                                           std::pair{"/", "application/octet-stream"},
                                           std::pair{"/v1.html/readme", "application/octet-stream"},
                                           std::pair{"/assets/.html", "application/octet-stream"},
                                           std::pair{"page.html.", "application/octet-stream"},
                                           std::pair{"page.htm", "application/octet-stream"}));

}  // namespace
}  // namespace corvane::web
