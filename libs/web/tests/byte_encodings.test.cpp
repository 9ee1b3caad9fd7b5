#include "web/byte_encodings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace corvane::web {
namespace {

struct Encoding {
  std::string bytes;
  std::string base64;
  std::string base64url;
  std::string base32;
};

// The test vectors of RFC 4648 section 10 (padded for base64 alone), and bytes that need the
// two characters where base64 and base64url differ.
const std::vector<Encoding> encodings = {
    {"", "", "", ""},
    {"f", "Zg==", "Zg", "MY"},
    {"fo", "Zm8=", "Zm8", "MZXQ"},
    {"foo", "Zm9v", "Zm9v", "MZXW6"},
    {"foob", "Zm9vYg==", "Zm9vYg", "MZXW6YQ"},
    {"fooba", "Zm9vYmE=", "Zm9vYmE", "MZXW6YTB"},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy", "MZXW6YTBOI"},
    {"\xFB\xFF\xBF", "+/+/", "-_-_", "7P736"},
};

TEST(Encoding, MatchesTheStandardVectors) {
  for (const auto& [bytes, base64, base64url, base32] : encodings) {
    SCOPED_TRACE(base64url);
    EXPECT_EQ(base64_encode(bytes), base64);
    EXPECT_EQ(base64_decode(base64), bytes);
    EXPECT_EQ(base64url_encode(bytes), base64url);
    EXPECT_EQ(base64url_decode(base64url), bytes);
    EXPECT_EQ(base32_encode(bytes), base32);
    EXPECT_EQ(base32_decode(base32), bytes);
  }
}

TEST(Encoding, RoundTripsEveryByteAtEveryLength) {
  std::string bytes;
  for (int value = 0; value < 256; ++value) {
    bytes += static_cast<char>(value);
    SCOPED_TRACE(bytes.size());
    EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes);
    EXPECT_EQ(base64url_decode(base64url_encode(bytes)), bytes);
    EXPECT_EQ(base32_decode(base32_encode(bytes)), bytes);
  }
}

TEST(Encoding, Base32AcceptsLowerAndMixedCase) {
  EXPECT_EQ(base32_decode("mzxw6ytboi"), "foobar");
  EXPECT_EQ(base32_decode("MzXw6"), "foo");
}

TEST(Encoding, Base64urlRefusesAllButTheOneTextOfSomeBytes) {
  for (const std::string_view text : {
           "Zg==",    // padding
           "Zg=",     // partial padding
           "Zm8=",    // padding
           "Z",       // a length of 4n+1
           "Zm9vY",   // a length of 4n+1
           "A",       // a length of 4n+1, though its bits are zero
           "Zm9vA",   // a length of 4n+1, though its bits are zero
           "Zh",      // non-zero trailing bits ("Zg" is the text of "f")
           "Zm9",     // non-zero trailing bits ("Zm8" is the text of "fo")
           "Zm+v",    // standard base64, not URL-safe
           "Zm/v",    // standard base64, not URL-safe
           "Zm 9v",   // white space
           "Zm9v\n",  // a line break
           "Zm9v.",   // a character outside the alphabet
       }) {
    EXPECT_EQ(base64url_decode(text), std::nullopt) << text;
  }
}

TEST(Encoding, Base64RefusesAllButTheOneTextOfSomeBytes) {
  for (const std::string_view text : {
           "Zg",         // no padding
           "Zm8",        // no padding
           "Zg=",        // partial padding
           "Z===",       // three padding characters
           "====",       // padding alone
           "Zm9vY===",   // a group of one character
           "Zm9vY",      // a length of 4n+1
           "Zh==",       // non-zero trailing bits ("Zg==" is the text of "f")
           "Zm9=",       // non-zero trailing bits ("Zm8=" is the text of "fo")
           "Zg==Zm9v",   // padding before the end
           "Z=g=",       // padding inside the group
           "-_-_",       // base64url, not standard
           "Zm9v\nZg=",  // a line break
           "Zm 9",       // white space
           "Zm9v.AAA",   // a character outside the alphabet
       }) {
    EXPECT_EQ(base64_decode(text), std::nullopt) << text;
  }
}

TEST(Encoding, Base32RefusesAllButTheOneTextOfSomeBytes) {
  for (const std::string_view text : {
           "MY======",  // padding
           "M",         // no whole byte: one character
           "MZX",       // no whole byte in the last character
           "MZXW6Y",    // no whole byte in the last character
           "A",         // no whole byte, though its bits are zero
           "MYA",       // no whole byte in the last character, though its bits are zero
           "MZ",        // non-zero trailing bits ("MY" is the text of "f")
           "MZXW1",     // a digit outside the alphabet
           "MZXW8",     // a digit outside the alphabet
           "MZXW 6",    // white space
           "MZ-W6",     // a character outside the alphabet
       }) {
    EXPECT_EQ(base32_decode(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace corvane::web
