#include "assets/brotli_decoding.hpp"

#include <brotli/decode.h>

#include <cstdint>
#include <memory>

namespace corvane::assets {
namespace {

using Decoder = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>;

}  // namespace

// The table does not record how large a file is, so the decoder writes into its own window and
// each step's output is taken from there.
std::expected<std::string, std::string> brotli_decode(std::span<const unsigned char> stream) {
  const Decoder decoder{BrotliDecoderCreateInstance(nullptr, nullptr, nullptr),
                        &BrotliDecoderDestroyInstance};
  if (!decoder) return std::unexpected("cannot create a Brotli decoder");
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::size_t available_out = 0;
  std::string decoded;
  while (true) {
    const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                      &available_out, nullptr, nullptr);
    if (result == BROTLI_DECODER_RESULT_ERROR) {
      return std::unexpected(std::string("corrupt Brotli stream: ") +
                             BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
    }
    std::size_t size = 0;
    const std::uint8_t* output = BrotliDecoderTakeOutput(decoder.get(), &size);
    // The same bytes seen as text; appending them whole saves a copy per step.
    decoded.append(reinterpret_cast<const char*>(output), size);
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
      return std::unexpected("the Brotli stream is cut short");
    }
    if (available_in != 0) return std::unexpected("bytes follow the Brotli stream");
    return decoded;
  }
}

}  // namespace corvane::assets
