/*
 * Checks the hash and MAC functions against published vectors, and the comparison function against
 * pairs that differ in content or in length. The functions return raw bytes, which are turned into
 * hexadecimal text so that they can be compared with the vectors and read when a test fails.
 */
#include "security/digest.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::service::security {
namespace {

// Writes two lower-case digits per byte, the high half first, so 0x0b gives "0b" with its leading
// zero. The expected texts must be lower-case as well.
std::string hex(std::span<const unsigned char> bytes) {
  constexpr std::string_view digits = "0123456789abcdef";
  std::string text;
  for (const unsigned char byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 0xF];
  }
  return text;
}

// Builds a run of rising bytes: a first byte of 0x01 and a count of 25 give 0x01 to 0x19.
std::string bytes_from(unsigned char first, std::size_t count) {
  std::string bytes;
  for (std::size_t index = 0; index < count; ++index) {
    bytes += static_cast<char>(first + index);
  }
  return bytes;
}

// Key and message are raw bytes, not hexadecimal text; only the expected result is written in
// hexadecimal.
struct MacVector {
  std::string key;
  std::string message;
  std::string expected_hex;
};

// RFC 4231 test cases 1 to 4, 6 and 7 (case 5 is about truncated output).
const std::vector<MacVector> hmac_sha256_vectors = {
    {std::string(20, '\x0b'), "Hi There",
     "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {"Jefe", "what do ya want for nothing?",
     "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {std::string(20, '\xaa'), std::string(50, '\xdd'),
     "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
    {bytes_from(0x01, 25), std::string(50, '\xcd'),
     "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
    {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    {std::string(131, '\xaa'),
     "This is a test using a larger than block-size key and a larger than block-size data. The "
     "key needs to be hashed before being used by the HMAC algorithm.",
     "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
};

// RFC 2202 test cases 1 to 4, 6 and 7 (case 5 is about truncated output).
const std::vector<MacVector> hmac_sha1_vectors = {
    {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
    {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
    {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
    {bytes_from(0x01, 25), std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
    {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
     "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
    {std::string(80, '\xaa'),
     "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
     "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
};

TEST(Digest, HmacSha256MatchesRfc4231) {
  for (const auto& [key, message, expected_hex] : hmac_sha256_vectors) {
    EXPECT_EQ(hex(hmac_sha256(key, message)), expected_hex);
  }
}

// SHA-1 and SHA-256 both work on blocks of 64 bytes, so the keys of 80 and 131 bytes reach the
// path where HMAC hashes the key first.
TEST(Digest, HmacSha1MatchesRfc2202) {
  for (const auto& [key, message, expected_hex] : hmac_sha1_vectors) {
    EXPECT_EQ(hex(hmac_sha1(key, message)), expected_hex);
  }
}

TEST(Digest, Sha256MatchesFips180) {
  EXPECT_EQ(hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // This message has 56 bytes. Padding adds at least one byte and an eight-byte length, which
  // makes 65 and forces a second block.
  EXPECT_EQ(hex(sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// A difference in the first byte, in the last byte or in length alone must give false, also when
// one side is a prefix of the other or empty.
TEST(Digest, EqualInConstantTimeComparesContentAndLength) {
  using namespace std::string_view_literals;
  struct Comparison {
    std::string_view left;
    std::string_view right;
    bool equal;
  };
  // The sv suffix keeps the bytes after a zero byte. Without it "a\0b" and "a\0c" would both
  // shrink to "a" and compare equal.
  for (const auto& [left, right, equal] : {
           Comparison{"", "", true},
           Comparison{"abc", "abc", true},
           Comparison{"a\0b"sv, "a\0b"sv, true},
           Comparison{"abc", "abd", false},
           Comparison{"abc", "xbc", false},
           Comparison{"a\0b"sv, "a\0c"sv, false},
           Comparison{"abc", "abcd", false},
           Comparison{"abc", "ab", false},
           Comparison{"", "a", false},
       }) {
    EXPECT_EQ(equal_in_constant_time(left, right), equal) << left << " vs " << right;
  }
}

}  // namespace
}  // namespace corvane::service::security
