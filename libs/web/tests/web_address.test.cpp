/*
 * Checks the three address functions, each with a table of addresses and one parameterized test.
 * The first table compares the origin that web_origin returns, the second tries addresses against
 * one fixed origin, and the third expects yes or no from is_https_address. The tests stream the
 * address into the failure message, so a failing row can be found from the output.
 */
#include "web/web_address.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

using corvane::web::is_https_address;
using corvane::web::is_within_origin;
using corvane::web::web_origin;

namespace {

// A nullopt origin marks an address that web_origin refuses.
struct OriginCase {
  std::string_view address;
  std::optional<std::string> origin;
};

class WebOriginTest : public testing::TestWithParam<OriginCase> {};

TEST_P(WebOriginTest, IsSchemeHostAndPortInLowerCase) {
  EXPECT_EQ(web_origin(GetParam().address), GetParam().origin) << GetParam().address;
}

// The authority ends at the first "/", "?" or "#", so a query may follow the host without a slash,
// while a port stays part of the origin. The rows with an empty host or a port alone are refused
// for want of a host, and the one with "user@" because "@" is no authority character.
INSTANTIATE_TEST_SUITE_P(
    Addresses, WebOriginTest,
    testing::Values(OriginCase{"https://corvane.localhost/", "https://corvane.localhost"},
                    OriginCase{"https://corvane.localhost", "https://corvane.localhost"},
                    OriginCase{"HTTP://LocalHost:1420/x?y#z", "http://localhost:1420"},
                    OriginCase{"http://[::1]:5080/api", "http://[::1]:5080"},
                    OriginCase{"https://a.test?q", "https://a.test"},
                    OriginCase{"data:text/html,x", std::nullopt},
                    OriginCase{"ftp://a.test/", std::nullopt},
                    OriginCase{"https:///path", std::nullopt},
                    OriginCase{"https://:443/", std::nullopt},
                    OriginCase{"https://user@a.test/", std::nullopt},
                    OriginCase{"corvane.localhost", std::nullopt}));

struct WithinCase {
  std::string_view address;
  bool within;
};

class WithinOriginTest : public testing::TestWithParam<WithinCase> {};

TEST_P(WithinOriginTest, TakesOnlyTheOriginItselfAndAddressesBelowIt) {
  EXPECT_EQ(is_within_origin(GetParam().address, "https://corvane.localhost"), GetParam().within)
      << GetParam().address;
}

// A bare prefix match would also take the rows where the host goes on after "localhost" or a port
// follows it. They are refused because the next character, "." or ":", is not one of "/", "?" and
// "#".
INSTANTIATE_TEST_SUITE_P(Addresses, WithinOriginTest,
                         testing::Values(WithinCase{"https://corvane.localhost", true},
                                         WithinCase{"https://corvane.localhost/", true},
                                         WithinCase{"https://corvane.localhost/assets/index.js",
                                                    true},
                                         WithinCase{"https://corvane.localhost?x", true},
                                         WithinCase{"https://corvane.localhost#x", true},
                                         WithinCase{"https://corvane.localhost.evil.test/", false},
                                         WithinCase{"https://corvane.localhost:444/", false},
                                         WithinCase{"http://corvane.localhost/", false},
                                         WithinCase{"https://corvane.local", false}));

}  // namespace

struct HttpsCase {
  std::string_view address;
  bool https;
};

class HttpsAddressTest : public testing::TestWithParam<HttpsCase> {};

TEST_P(HttpsAddressTest, TakesOnlyAbsoluteHttpsAddressesWithAHost) {
  EXPECT_EQ(is_https_address(GetParam().address), GetParam().https) << GetParam().address;
}

// The "blob:" row contains an https address, but the text before its first "://" is "blob:https",
// which is no accepted scheme. The "javascript:" and "data:" rows have no "://" at all. Upper case
// passes because web_origin lowers the address before it compares the scheme.
INSTANTIATE_TEST_SUITE_P(Addresses, HttpsAddressTest,
                         testing::Values(HttpsCase{"https://example.test/learn?from=ad", true},
                                         HttpsCase{"HTTPS://Example.Test", true},
                                         HttpsCase{"http://example.test/", false},
                                         HttpsCase{"https:///no-host", false},
                                         HttpsCase{"https://:443/port-only", false},
                                         HttpsCase{"https://user@example.test/", false},
                                         HttpsCase{"javascript:alert(1)", false},
                                         HttpsCase{"blob:https://corvane.localhost/1f2e", false},
                                         HttpsCase{"file:///C:/Windows/", false},
                                         HttpsCase{"data:text/html,x", false},
                                         HttpsCase{"", false}));
