/*
 * Feeds percent_decode well-formed and malformed texts through one parameterized test.
 */
#include "web/percent_decoding.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace corvane::web {
namespace {

// An expected nullopt means that the whole text is refused, not decoded up to the bad escape.
struct Case {
  std::string_view text;
  std::optional<std::string> decoded;
};

class PercentDecodingTest : public ::testing::TestWithParam<Case> {};

TEST_P(PercentDecodingTest, DecodesEveryEscapeOrRefusesTheText) {
  EXPECT_EQ(percent_decode(GetParam().text), GetParam().decoded);
}

// "%2541" becomes "%41", since the "%" made from "%25" is not read again, and "+" stays a plus
// instead of becoming a space.
INSTANTIATE_TEST_SUITE_P(
    WellFormed, PercentDecodingTest,
    ::testing::Values(Case{"", ""}, Case{"/assets/app.js", "/assets/app.js"},
                      Case{"/assets/gr%C3%B6%C3%9Fe.txt", "/assets/gr\u00f6\u00dfe.txt"},
                      Case{"/a%20b", "/a b"}, Case{"%2f%2F", "//"}, Case{"%25", "%"},
                      Case{"%2541", "%41"}, Case{"%00", std::string(1, '\0')}, Case{"%ff", "\xff"},
                      Case{"+", "+"}));

// std::from_chars takes no leading plus or white space, and no minus for an unsigned type, so
// "%+1", "% 1" and "%-1" fail.
INSTANTIATE_TEST_SUITE_P(Malformed, PercentDecodingTest,
                         ::testing::Values(Case{"%", std::nullopt}, Case{"/a%2", std::nullopt},
                                           Case{"%zz", std::nullopt}, Case{"%g0", std::nullopt},
                                           Case{"%-1", std::nullopt}, Case{"%+1", std::nullopt},
                                           Case{"% 1", std::nullopt}));

}  // namespace
}  // namespace corvane::web
