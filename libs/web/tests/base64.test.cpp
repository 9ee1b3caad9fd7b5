/*
 * Runs known pairs of bytes and text through the four base64 functions, then round trips, then
 * texts that the decoders must refuse. The parameterized tests take their rows from the tables
 * below them, so a new case is a new row. Both refusal tables share one row type but have separate
 * fixtures, since a text such as "Zg" is malformed for one decoder and valid for the other.
 */
#include "web/base64.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace corvane::web {
namespace {

// The bytes are an owning string because a row may hold NUL bytes, which need an explicit length;
// the texts are views of literals.
struct Encoding {
  std::string bytes;
  std::string_view base64;
  std::string_view base64url;

  // GoogleTest finds this by argument-dependent lookup and prints the text in place of the raw
  // bytes.
  friend void PrintTo(const Encoding& encoding, std::ostream* out) {
    *out << '"' << encoding.base64 << '"';
  }
};

class EncodingTest : public ::testing::TestWithParam<Encoding> {};

TEST_P(EncodingTest, EncodesAndDecodesInBothAlphabets) {
  EXPECT_EQ(base64_encode(GetParam().bytes), GetParam().base64);
  EXPECT_EQ(base64_decode(GetParam().base64), GetParam().bytes);
  EXPECT_EQ(base64url_encode(GetParam().bytes), GetParam().base64url);
  EXPECT_EQ(base64url_decode(GetParam().base64url), GetParam().bytes);
}

// The test vectors of RFC 4648 section 10, and bytes that need the two digits where the
// alphabets differ.
INSTANTIATE_TEST_SUITE_P(
    StandardVectors, EncodingTest,
    ::testing::Values(Encoding{"", "", ""}, Encoding{"f", "Zg==", "Zg"},
                      Encoding{"fo", "Zm8=", "Zm8"}, Encoding{"foo", "Zm9v", "Zm9v"},
                      Encoding{"foob", "Zm9vYg==", "Zm9vYg"},
                      Encoding{"fooba", "Zm9vYmE=", "Zm9vYmE"},
                      Encoding{"foobar", "Zm9vYmFy", "Zm9vYmFy"},
                      Encoding{"\xFB\xFF\xBF", "+/+/", "-_-_"},
                      Encoding{std::string("\0\0\0\0", 4), "AAAAAA==", "AAAAAA"}));

// Adds one byte per round, so the lengths run from 1 to 256 and pass through all three remainders
// modulo 3, which decide the last group. The empty input is among the vectors above.
TEST(Base64, RoundTripsEveryByteAtEveryLength) {
  std::string bytes;
  for (int value = 0; value < 256; ++value) {
    bytes += static_cast<char>(value);
    SCOPED_TRACE(bytes.size());
    EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes);
    EXPECT_EQ(base64url_decode(base64url_encode(bytes)), bytes);
  }
}

struct Refused {
  std::string_view text;
  std::string_view why;

  friend void PrintTo(const Refused& refused, std::ostream* out) {
    *out << '"' << refused.text << "\" (" << refused.why << ')';
  }
};

class Base64Refusal : public ::testing::TestWithParam<Refused> {};

TEST_P(Base64Refusal, RefusesAllButTheOneTextOfSomeBytes) {
  EXPECT_EQ(base64_decode(GetParam().text), std::nullopt);
}

// "Z===" loses two "=" as padding and leaves "Z=", where the remaining "=" is no digit. In "Zh=="
// the "h" is 33, binary 100001: its top two bits complete the byte of "f", and the low four, 0001,
// are not the zero fill they must be.
INSTANTIATE_TEST_SUITE_P(
    Malformed, Base64Refusal,
    ::testing::Values(
        Refused{"Zg", "no padding"}, Refused{"Zm8", "no padding"},
        Refused{"Zg=", "partial padding"}, Refused{"Z===", "three padding characters"},
        Refused{"====", "padding alone"}, Refused{"Zm9vY===", "a group of one character"},
        Refused{"Zm9vY", "a length of 4n+1"},
        Refused{"Zh==", "non-zero trailing bits: Zg== is the text of f"},
        Refused{"Zm9=", "non-zero trailing bits: Zm8= is the text of fo"},
        Refused{"Zg==Zm9v", "padding before the end"}, Refused{"Z=g=", "padding inside the group"},
        Refused{"-_-_", "URL-safe, not standard"}, Refused{"Zm9v\nZg=", "a line break"},
        Refused{"Zm 9", "white space"}, Refused{"Zm9v.AAA", "a character outside the alphabet"}));

class Base64urlRefusal : public ::testing::TestWithParam<Refused> {};

TEST_P(Base64urlRefusal, RefusesAllButTheOneTextOfSomeBytes) {
  EXPECT_EQ(base64url_decode(GetParam().text), std::nullopt);
}

// "A" and "Zm9vA" leave six zero bits over, which the check of the trailing bits would let pass;
// the length check alone refuses them.
INSTANTIATE_TEST_SUITE_P(
    Malformed, Base64urlRefusal,
    ::testing::Values(Refused{"Zg==", "padding"}, Refused{"Zg=", "partial padding"},
                      Refused{"Zm8=", "padding"}, Refused{"Z", "a length of 4n+1"},
                      Refused{"Zm9vY", "a length of 4n+1"},
                      Refused{"A", "a length of 4n+1, though its bits are zero"},
                      Refused{"Zm9vA", "a length of 4n+1, though its bits are zero"},
                      Refused{"Zh", "non-zero trailing bits: Zg is the text of f"},
                      Refused{"Zm9", "non-zero trailing bits: Zm8 is the text of fo"},
                      Refused{"Zm+v", "standard, not URL-safe"},
                      Refused{"Zm/v", "standard, not URL-safe"}, Refused{"Zm 9v", "white space"},
                      Refused{"Zm9v\n", "a line break"},
                      Refused{"Zm9v.", "a character outside the alphabet"}));

}  // namespace
}  // namespace corvane::web
