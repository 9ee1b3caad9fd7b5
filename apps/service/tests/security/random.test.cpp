#include "security/random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "web/byte_encodings.hpp"

namespace corvane::service::security {
namespace {

using web::base64url_decode;

// Enough draws that a digit missing from them all means a fault, not bad luck: the chance that
// a fair draw misses one of ten digits in 1000 tries is below 1e-44.
constexpr int draws = 1000;

bool all_digits(const std::string& text) {
  return std::ranges::all_of(text,
                             [](char character) { return character >= '0' && character <= '9'; });
}

TEST(Random, BytesHaveTheAskedCountAndDiffer) {
  for (const std::size_t count : {0, 1, 32, 1000}) {
    EXPECT_EQ(random_bytes(count).size(), count);
  }
  EXPECT_NE(random_bytes(32), random_bytes(32));
}

TEST(Random, TokenIsThirtyTwoBytesInBase64url) {
  const auto token = random_token();
  EXPECT_EQ(token.size(), 43u);
  const auto bytes = base64url_decode(token);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 32u);
  EXPECT_NE(random_token(), token);
}

TEST(Random, PublicIdsAreNineDigitsCoveringTheWholeRange) {
  std::set<char> first_digits;
  for (int draw = 0; draw < draws; ++draw) {
    const auto id = random_public_id();
    ASSERT_EQ(id.size(), 9u) << id;
    ASSERT_TRUE(all_digits(id)) << id;
    first_digits.insert(id.front());
  }
  EXPECT_EQ(first_digits, (std::set<char>{'1', '2', '3', '4', '5', '6', '7', '8', '9'}));
}

TEST(Random, DigitsAreDecimalAndEachDigitOccurs) {
  std::set<char> seen;
  for (int draw = 0; draw < draws; ++draw) {
    const auto digits = random_digits(4);
    ASSERT_EQ(digits.size(), 4u);
    ASSERT_TRUE(all_digits(digits)) << digits;
    seen.insert(digits.front());
  }
  EXPECT_EQ(seen.size(), 10u);
  EXPECT_EQ(random_digits(0), "");
}

}  // namespace
}  // namespace corvane::service::security
