// What one request for the embedded interface costs inside the shell: the lookup in the table and
// the decoding of the file's Brotli stream, which every request pays since nothing is cached.
#include "assets/serve_asset.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "assets/asset.hpp"
#include "assets/brotli_decoding.hpp"

namespace {

using corvane::assets::Asset;
using corvane::assets::brotli_decode;
using corvane::assets::embedded_assets;
using corvane::assets::find_asset;
using corvane::assets::serve_asset;

void serve(benchmark::State& state, std::string_view path) {
  std::size_t decoded_bytes = 0;
  for (auto _ : state) {
    auto answer = serve_asset(embedded_assets(), path);
    decoded_bytes = answer.bytes.size();
    benchmark::DoNotOptimize(answer);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * decoded_bytes));
  state.SetLabel(std::string(path));
  state.counters["stored"] = static_cast<double>(find_asset(embedded_assets(), path)->bytes.size());
  state.counters["served"] = static_cast<double>(decoded_bytes);
}

void entry_page(benchmark::State& state) { serve(state, "/index.html"); }

void largest_script(benchmark::State& state) {
  std::string_view largest;
  std::size_t largest_size = 0;
  for (const auto& asset : embedded_assets()) {
    if (!asset.path.ends_with(".js")) continue;
    const auto size = brotli_decode(asset.bytes).value().size();
    if (size > largest_size) {
      largest = asset.path;
      largest_size = size;
    }
  }
  serve(state, largest);
}

// Decoding every file once: what checking the whole table would cost, and its two sizes.
void whole_table(benchmark::State& state) {
  std::size_t stored = 0;
  std::size_t served = 0;
  for (auto _ : state) {
    stored = 0;
    served = 0;
    for (const auto& asset : embedded_assets()) {
      stored += asset.bytes.size();
      served += brotli_decode(asset.bytes).value().size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * served));
  state.counters["stored"] = static_cast<double>(stored);
  state.counters["served"] = static_cast<double>(served);
}

BENCHMARK(entry_page);
BENCHMARK(largest_script);
BENCHMARK(whole_table)->Unit(benchmark::kMillisecond);

}  // namespace
