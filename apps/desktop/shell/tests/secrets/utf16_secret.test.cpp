/*
 * Checks the conversion between UTF-8 text and the UTF-16 little-endian bytes of a stored
 * password. Valid texts are encoded, compared byte by byte and decoded back. Further tables probe
 * the limit of 2560 bytes, which is 1280 units of two bytes, and stored blobs that must be
 * refused. Bad input is expected to give an exact error text.
 */
#include "secrets/utf16_secret.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::secrets {
namespace {

std::vector<std::byte> bytes_of(std::initializer_list<std::uint8_t> values) {
  std::vector<std::byte> bytes;
  for (const auto value : values) bytes.push_back(std::byte{value});
  return bytes;
}

// Copies the secret into a plain vector, so that it can be compared with the expected bytes.
std::vector<std::byte> bytes_of(const platform::SecretBytes& secret) {
  return {secret.bytes().begin(), secret.bytes().end()};
}

/// `count` copies of `piece`.
std::string repeated(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t copy = 0; copy < count; ++copy) text += piece;
  return text;
}

struct Encoding {
  std::string text;
  std::vector<std::byte> bytes;
};

void PrintTo(const Encoding& encoding, std::ostream* out) { *out << '"' << encoding.text << '"'; }

class Utf16Encoding : public ::testing::TestWithParam<Encoding> {};

TEST_P(Utf16Encoding, IsLittleEndianWithoutATerminatorAndDecodesBack) {
  const auto encoded = encode_utf16le(GetParam().text);
  ASSERT_TRUE(encoded) << encoded.error();
  EXPECT_EQ(bytes_of(*encoded), GetParam().bytes);
  const auto decoded = decode_utf16le(encoded->bytes());
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(*decoded, GetParam().text);
}

// For the emoji U+1F600, subtracting 0x10000 leaves 0xF600. Its upper ten bits give the high unit
// D83D and its lower ten the low unit DE00, stored low byte first as 3D D8 00 DE. The last row
// passes an explicit length so that the embedded zero stays in the text.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf16Encoding,
    ::testing::Values(Encoding{"", {}}, Encoding{"abc", bytes_of({0x61, 0, 0x62, 0, 0x63, 0})},
                      Encoding{"é€", bytes_of({0xE9, 0x00, 0xAC, 0x20})},
                      // Beyond U+FFFF: a surrogate pair, high first.
                      Encoding{"😀", bytes_of({0x3D, 0xD8, 0x00, 0xDE})},
                      Encoding{"\U0010FFFF", bytes_of({0xFF, 0xDB, 0xFF, 0xDF})},
                      Encoding{std::string("a\0b", 3), bytes_of({0x61, 0, 0, 0, 0x62, 0})}));

// The name is what a failed row prints, in place of a text of thousands of bytes.
struct Limit {
  std::string name;
  std::string text;
  bool fits;
};

void PrintTo(const Limit& limit, std::ostream* out) { *out << limit.name; }

class Utf16Limit : public ::testing::TestWithParam<Limit> {};

TEST_P(Utf16Limit, AllowsAtMost1280Units) {
  const auto encoded = encode_utf16le(GetParam().text);
  if (GetParam().fits) {
    ASSERT_TRUE(encoded) << encoded.error();
    EXPECT_LE(encoded->size(), 2560U);
  } else {
    EXPECT_EQ(encoded.error(),
              "the password encoded as UTF-16 exceeds the platform limit of 2560 bytes");
  }
}

// The limit counts UTF-16 units, not characters or UTF-8 bytes. An emoji takes two units: 1278
// letters and one emoji make exactly 1280, while 1279 and one make 1281 and are refused whole.
INSTANTIATE_TEST_SUITE_P(
    Lengths, Utf16Limit,
    ::testing::Values(Limit{"1280 units", repeated("a", 1280), true},
                      Limit{"1281 units", repeated("a", 1281), false},
                      // 1280 characters of three UTF-8 bytes are still 1280 units.
                      Limit{"1280 units in 3840 bytes of UTF-8", repeated("€", 1280), true},
                      Limit{"a pair that ends at the limit", repeated("a", 1278) + "😀", true},
                      Limit{"a pair that crosses the limit", repeated("a", 1279) + "😀", false},
                      Limit{"640 pairs", repeated("😀", 640), true},
                      Limit{"641 pairs", repeated("😀", 641), false}));

TEST(Utf16Encoding, RefusesTextThatIsNotUtf8) {
  // The text ends after the lead byte of a two-byte sequence.
  EXPECT_EQ(encode_utf16le("a\xC3").error(), "the password is not valid UTF-8 text");
  // These three bytes spell the surrogate U+D800, which UTF-8 does not allow.
  EXPECT_EQ(encode_utf16le("\xED\xA0\x80").error(), "the password is not valid UTF-8 text");
}

struct BadBlob {
  std::string name;
  std::vector<std::byte> bytes;
  std::string error;
};

void PrintTo(const BadBlob& blob, std::ostream* out) { *out << blob.name; }

class Utf16Decoding : public ::testing::TestWithParam<BadBlob> {};

TEST_P(Utf16Decoding, RefusesBadlyEncodedBlobs) {
  EXPECT_EQ(decode_utf16le(GetParam().bytes).error(), GetParam().error);
}

constexpr auto kOdd = "the stored password is badly encoded: an odd number of bytes";
constexpr auto kNotUtf16 = "the stored password is badly encoded: not UTF-16";

// Units are read low byte first, so 3D D8 is the high surrogate D83D and 00 DE the low surrogate
// DE00. A high one must be followed directly by a low one, and a low one may not stand alone.
INSTANTIATE_TEST_SUITE_P(
    Blobs, Utf16Decoding,
    ::testing::Values(
        BadBlob{"one byte", bytes_of({0x61}), kOdd},
        BadBlob{"three bytes", bytes_of({0x61, 0, 0x62}), kOdd},
        BadBlob{"a lone high surrogate at the end", bytes_of({0x61, 0, 0x3D, 0xD8}), kNotUtf16},
        BadBlob{"a high surrogate before a letter", bytes_of({0x3D, 0xD8, 0x61, 0x00}), kNotUtf16},
        BadBlob{"a lone low surrogate", bytes_of({0x00, 0xDE, 0x61, 0x00}), kNotUtf16},
        BadBlob{"two high surrogates", bytes_of({0x3D, 0xD8, 0x3D, 0xD8}), kNotUtf16}));

}  // namespace
}  // namespace corvane::secrets
