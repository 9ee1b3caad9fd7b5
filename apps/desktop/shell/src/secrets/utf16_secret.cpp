#include "secrets/utf16_secret.hpp"

#include <cstdint>
#include <optional>

#include "text/unicode.hpp"

namespace corvane::secrets {
namespace {

constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kFirstBeyondOneUnit = 0x10000;

/// Reads the text's code points one by one; the number of UTF-16 units they take, or nothing
/// when the text is not UTF-8.
std::optional<std::size_t> utf16_units(std::string_view text) {
  std::size_t units = 0;
  while (!text.empty()) {
    const auto code_point = text::take_utf8(text);
    if (!code_point) return std::nullopt;
    units += text::utf16_length(*code_point);
  }
  return units;
}

/// Reads UTF-16 little-endian units as code points, pairing surrogates.
class Utf16Reader {
 public:
  explicit Utf16Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}

  [[nodiscard]] bool done() const { return position_ == bytes_.size(); }

  /// The next code point; nothing for a surrogate without its partner.
  std::optional<char32_t> next() {
    const char32_t unit = take_unit();
    if (!text::is_surrogate(unit)) return unit;
    if (unit >= kLowSurrogates || done()) return std::nullopt;
    const char32_t low = take_unit();
    if (low < kLowSurrogates || low > 0xDFFF) return std::nullopt;
    return kFirstBeyondOneUnit + ((unit - kHighSurrogates) << 10) + (low - kLowSurrogates);
  }

 private:
  char32_t take_unit() {
    const auto low = std::to_integer<char32_t>(bytes_[position_]);
    const auto high = std::to_integer<char32_t>(bytes_[position_ + 1]);
    position_ += 2;
    return low | (high << 8);
  }

  std::span<const std::byte> bytes_;
  std::size_t position_ = 0;
};

/// How many UTF-8 bytes the UTF-16 holds, or nothing when it is not well formed.
std::optional<std::size_t> utf8_bytes(std::span<const std::byte> bytes) {
  std::size_t length = 0;
  for (Utf16Reader reader(bytes); !reader.done();) {
    const auto code_point = reader.next();
    if (!code_point) return std::nullopt;
    length += text::utf8_length(*code_point);
  }
  return length;
}

}  // namespace

std::expected<platform::SecretBytes, std::string> encode_utf16le(std::string_view text) {
  const auto units = utf16_units(text);
  if (!units) return std::unexpected("the password is not valid UTF-8 text");
  if (*units > kMostSecretUnits) {
    return std::unexpected("the password encoded as UTF-16 exceeds the platform limit of " +
                           std::to_string(kMostSecretUnits * 2) + " bytes");
  }
  platform::SecretBytes encoded(*units * 2);
  auto out = encoded.bytes().begin();
  const auto put = [&out](char32_t unit) {
    *out++ = static_cast<std::byte>(unit & 0xFF);
    *out++ = static_cast<std::byte>(unit >> 8);
  };
  while (!text.empty()) {
    const char32_t code_point = *text::take_utf8(text);
    if (code_point < kFirstBeyondOneUnit) {
      put(code_point);
    } else {
      const char32_t offset = code_point - kFirstBeyondOneUnit;
      put(kHighSurrogates + (offset >> 10));
      put(kLowSurrogates + (offset & 0x3FF));
    }
  }
  return encoded;
}

std::expected<std::string, std::string> decode_utf16le(std::span<const std::byte> bytes) {
  if (bytes.size() % 2 != 0) {
    return std::unexpected("the stored password is badly encoded: an odd number of bytes");
  }
  const auto length = utf8_bytes(bytes);
  if (!length) return std::unexpected("the stored password is badly encoded: not UTF-16");
  // Made at its final size: growing would leave copies of the secret in freed memory.
  std::string text(*length, '\0');
  char* out = text.data();
  for (Utf16Reader reader(bytes); !reader.done();) out = text::write_utf8(*reader.next(), out);
  return text;
}

}  // namespace corvane::secrets
