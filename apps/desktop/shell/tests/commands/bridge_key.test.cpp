/*
 * Checks that a generated bridge key is 64 lowercase hex digits and differs from the next one
 * generated, and that key comparison accepts an exact match only, with near misses supplied by a
 * parameterised suite.
 */
#include "commands/bridge_key.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::commands {
namespace {

TEST(BridgeKey, IsSixtyFourHexDigitsAndFreshEachTime) {
  const auto key = generate_bridge_key();
  EXPECT_EQ(key.size(), 64U);
  EXPECT_TRUE(std::ranges::all_of(key, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  })) << key;
  EXPECT_NE(generate_bridge_key(), key);
}

struct Comparison {
  std::string_view offered;
  bool same;

  friend void PrintTo(const Comparison& comparison, std::ostream* out) {
    *out << '"' << comparison.offered << '"';
  }
};

class KeyComparison : public ::testing::TestWithParam<Comparison> {};

TEST_P(KeyComparison, MatchesOnlyTheExactKey) {
  EXPECT_EQ(same_key(GetParam().offered, "c0ffee42"), GetParam().same);
}

// The wrong offers differ in the first character, the last, the letter case, by one character
// missing or extra, or are empty. A comparison stopping at the shorter length would wrongly accept
// "c0ffee4" and "".
INSTANTIATE_TEST_SUITE_P(Offers, KeyComparison,
                         ::testing::Values(Comparison{"c0ffee42", true},
                                           Comparison{"d0ffee42", false},
                                           Comparison{"c0ffee43", false},
                                           Comparison{"C0FFEE42", false},
                                           Comparison{"c0ffee4", false},
                                           Comparison{"c0ffee420", false}, Comparison{"", false}));

}  // namespace
}  // namespace corvane::commands
