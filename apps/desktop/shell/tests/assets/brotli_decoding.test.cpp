/*
 * Runs brotli_decode on streams made on the spot by the packer's own encoder. Intact streams must
 * give back the same bytes, and damaged ones must be refused with the message that fits the
 * damage.
 */
#include "assets/brotli_decoding.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "brotli_encoding.hpp"

namespace corvane::assets {
namespace {

std::vector<unsigned char> encoded(const std::string& text) {
  return pack_assets::brotli_encode(std::vector<unsigned char>(text.begin(), text.end())).value();
}

std::string random_bytes(std::size_t size) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 generator{42};
  std::uniform_int_distribution<int> byte{0, 255};
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(generator));
  return bytes;
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string result;
  for (std::size_t i = 0; i < times; ++i) result += text;
  return result;
}

// Large files come out of the decoder in several steps; both kinds below need more than one.
TEST(BrotliDecoding, ReturnsExactlyTheEncodedBytes) {
  // The random 3 MiB barely shrink, so the stream itself is large; the 20-byte line repeated
  // 1,048,576 times gives 20 MiB from a very small stream.
  for (const std::string& text :
       {std::string{}, std::string("a"), std::string("<!doctype html><title>Corvane</title>"),
        random_bytes(3 << 20), repeated("export const x = 1;\n", 1 << 20)}) {
    SCOPED_TRACE(text.size());
    const auto decoded = brotli_decode(encoded(text));
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(*decoded, text);
  }
}

struct BrokenStream {
  std::string name;
  std::vector<unsigned char> stream;
  std::string error;
};

std::vector<BrokenStream> broken_streams() {
  const auto whole = encoded(repeated("body { margin: 0 }\n", 1000));
  // Only the last byte is missing, so the decoder must notice that the stream never reached its
  // end.
  const std::vector<unsigned char> cut(whole.begin(), whole.end() - 1);
  auto followed = whole;
  followed.push_back(0);
  return {
      {"empty", {}, "the Brotli stream is cut short"},
      {"cut", cut, "the Brotli stream is cut short"},
      {"followed", followed, "bytes follow the Brotli stream"},
      {"garbage", std::vector<unsigned char>(16, 0xff), "corrupt Brotli stream: "},
  };
}

class BrokenStreamTest : public ::testing::TestWithParam<BrokenStream> {};

TEST_P(BrokenStreamTest, IsRefusedWithItsReason) {
  const auto decoded = brotli_decode(GetParam().stream);
  ASSERT_FALSE(decoded.has_value());
  // Only the start is compared, because the message for a corrupt stream goes on with a detail
  // after the colon.
  EXPECT_TRUE(decoded.error().starts_with(GetParam().error)) << decoded.error();
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Streams, BrokenStreamTest, ::testing::ValuesIn(broken_streams()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::assets
