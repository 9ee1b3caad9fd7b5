/*
 * Maps file names to the media type expected for them, one test per pair. Only the last extension
 * counts, in either case, and a name with an unknown extension or none gets the general binary
 * type.
 */
#include "http/media_types.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace corvane::service::http {
namespace {

// The first text is the file name or path, the second the exact header value, including the
// charset where there is one.
class MediaTypeTest
    : public ::testing::TestWithParam<std::pair<std::string_view, std::string_view>> {};

TEST_P(MediaTypeTest, FollowsTheExtension) {
  const auto [file, media_type] = GetParam();
  EXPECT_EQ(media_type_for(file), media_type);
}

// The pairs are deduced as pointers to literals and converted to views, which stay valid because
// literals live as long as the program.
INSTANTIATE_TEST_SUITE_P(
    MediaTypes, MediaTypeTest,
    ::testing::Values(std::pair{"index.html", "text/html; charset=utf-8"},
                      std::pair{"assets/app-abc123.js", "text/javascript; charset=utf-8"},
                      std::pair{"worker.mjs", "text/javascript; charset=utf-8"},
                      std::pair{"INDEX.HTML", "text/html; charset=utf-8"},
                      std::pair{"style.css", "text/css; charset=utf-8"},
                      std::pair{"data.json", "application/json"},
                      std::pair{"logo.svg", "image/svg+xml"}, std::pair{"logo.png", "image/png"},
                      std::pair{"favicon.ico", "image/x-icon"},
                      std::pair{"font.woff2", "font/woff2"},
                      std::pair{"site.webmanifest", "application/manifest+json"},
                      std::pair{"robots.txt", "text/plain; charset=utf-8"},
                      std::pair{"app.js.map", "application/json"},
                      std::pair{"archive.bin", "application/octet-stream"},
                      std::pair{"LICENSE", "application/octet-stream"}));

}  // namespace
}  // namespace corvane::service::http
