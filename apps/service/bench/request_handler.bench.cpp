// The cost of answering one request inside the service, without the network: the floor under
// every figure measured over a socket.
#include <benchmark/benchmark.h>

#include <string>
#include <variant>

#include "api/api_routes.hpp"
#include "http/request_handler.hpp"
#include "http/static_files.hpp"

namespace {

using namespace corvane::service;

const http::RequestHandler& handler() {
  static const http::RequestHandler instance{api::make_api_router(),
                                             http::StaticFiles{CORVANE_FRONTEND_DIST}};
  return instance;
}

void answer(benchmark::State& state, const std::string& target) {
  http::Request request{boost::beast::http::verb::get, target, 11};
  for (auto _ : state) {
    auto response = handler().handle(request);
    benchmark::DoNotOptimize(response);
  }
}

BENCHMARK_CAPTURE(answer, health, std::string("/api/v1/health"));
BENCHMARK_CAPTURE(answer, unknown_api_path, std::string("/api/v1/nothing"));
BENCHMARK_CAPTURE(answer, entry_page, std::string("/"));
BENCHMARK_CAPTURE(answer, address_inside_the_interface, std::string("/devices/123"));

}  // namespace
