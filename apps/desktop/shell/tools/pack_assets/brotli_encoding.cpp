#include "brotli_encoding.hpp"

#include <brotli/encode.h>

namespace corvane::pack_assets {

// The table is compressed once at build time and decoded on every request, so the slowest,
// strongest setting costs nothing at run time. The standard 16 MiB window already spans every
// file the interface ships; the large-window variant would need a non-standard decoder.
std::optional<std::vector<unsigned char>> brotli_encode(std::span<const unsigned char> bytes) {
  std::vector<unsigned char> encoded(BrotliEncoderMaxCompressedSize(bytes.size()));
  if (encoded.empty()) return std::nullopt;  // the input is too large to bound
  std::size_t encoded_size = encoded.size();
  if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC,
                            bytes.size(), bytes.data(), &encoded_size,
                            encoded.data()) == BROTLI_FALSE) {
    return std::nullopt;
  }
  encoded.resize(encoded_size);
  return encoded;
}

}  // namespace corvane::pack_assets
