/*
 * Checks three decisions about addresses against one embedded origin: how a resource request is
 * answered, whether a navigation is kept, and whether a permission is granted. Each decision has a
 * case struct, a parameterised test that hands the case to the function under test, and a table of
 * addresses with the expected outcome. The functions take the origin as an argument and return
 * values that can be compared directly, so the tests open no browser window.
 */
#include "platform/windows/web_view2_rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform::windows {
namespace {

constexpr std::string_view kOrigin = "https://corvane.localhost";
constexpr std::string_view kPolicy = "default-src 'self'";

struct ResourceCase {
  std::string_view address;
  /// The path serve is asked for; nothing when it must not be asked.
  std::optional<std::string_view> served_path;
  int status;
  // Header lines are joined by CRLF with none after the last; a refused address has no headers at
  // all.
  std::wstring_view headers;
};

class ResourceAnswerTest : public testing::TestWithParam<ResourceCase> {};

TEST_P(ResourceAnswerTest, ServesTheEmbeddedOriginWithItsHeadersAndNothingElse) {
  // Stays empty unless the callback runs, so comparing it with served_path also shows that a
  // foreign address never reaches the callback.
  std::optional<std::string> asked;
  const auto answer =
      answer_resource_request(GetParam().address, kOrigin, [&](std::string_view path) {
        asked = std::string(path);
        // Only "/" gets a policy. For the script the policy is empty, and the expected headers
        // then leave out the Content-Security-Policy line instead of sending it blank. The query
        // stays in the path, so "/assets/index-3f.js?v=2" arrives whole.
        const bool page = path == "/";
        return WebResponse{
            .bytes = "bytes of " + std::string(path),
            .media_type = page ? "text/html; charset=utf-8" : "text/javascript; charset=utf-8",
            .content_security_policy = page ? kPolicy : ""};
      });
  EXPECT_EQ(asked, GetParam().served_path);
  EXPECT_EQ(answer.status, GetParam().status);
  EXPECT_EQ(answer.headers, GetParam().headers);
  EXPECT_EQ(answer.body, asked ? "bytes of " + *asked : "");
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ResourceAnswerTest,
    testing::Values(
        ResourceCase{"https://corvane.localhost/", "/", 200,
                     L"Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                     L"Content-Security-Policy: default-src 'self'"},
        ResourceCase{"https://corvane.localhost/assets/index-3f.js?v=2", "/assets/index-3f.js?v=2",
                     200,
                     L"Content-Type: text/javascript; charset=utf-8\r\nCache-Control: no-store"},
        ResourceCase{"https://corvane.localhost.evil.test/", std::nullopt, 404, L""},
        ResourceCase{"https://example.test/", std::nullopt, 404, L""}));

struct AddressCase {
  std::string_view address;
  bool allowed;
};

class NavigationTest : public testing::TestWithParam<AddressCase> {};

// A blob address is judged by the origin after "blob:", so the same blob path is kept for the own
// origin and refused for example.test. The http case differs from the first one in its scheme
// alone.
TEST_P(NavigationTest, KeepsTheApplicationsOwnPagesAndBlobsOnly) {
  EXPECT_EQ(keeps_navigation(GetParam().address, kOrigin), GetParam().allowed)
      << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, NavigationTest,
    testing::Values(AddressCase{"https://corvane.localhost/", true},
                    AddressCase{"https://corvane.localhost/settings?tab=plan", true},
                    AddressCase{"blob:https://corvane.localhost/5b1c-44", true},
                    AddressCase{"blob:https://example.test/5b1c-44", false},
                    AddressCase{"https://example.test/", false},
                    AddressCase{"http://corvane.localhost/", false},
                    AddressCase{"javascript:alert(1)", false}, AddressCase{"about:blank", false}));

struct PermissionCase {
  std::string_view address;
  COREWEBVIEW2_PERMISSION_KIND kind;
  bool allowed;
};

class PermissionTest : public testing::TestWithParam<PermissionCase> {};

// Origin and kind must both fit: the camera is refused even to the own origin, and a clipboard
// read is refused to example.test.
TEST_P(PermissionTest, AllowsClipboardReadsAndDownloadsToTheOwnOriginOnly) {
  EXPECT_EQ(allows_permission(GetParam().address, kOrigin, GetParam().kind), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PermissionTest,
    testing::Values(PermissionCase{"https://corvane.localhost/",
                                   COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ, true},
                    PermissionCase{"https://corvane.localhost/",
                                   COREWEBVIEW2_PERMISSION_KIND_MULTIPLE_AUTOMATIC_DOWNLOADS, true},
                    PermissionCase{"https://corvane.localhost/",
                                   COREWEBVIEW2_PERMISSION_KIND_CAMERA, false},
                    PermissionCase{"https://corvane.localhost/",
                                   COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION, false},
                    PermissionCase{"https://example.test/",
                                   COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ, false}));

}  // namespace
}  // namespace corvane::platform::windows
