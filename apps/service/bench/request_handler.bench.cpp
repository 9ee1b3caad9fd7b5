// The cost of answering one request inside the service, without the network: the floor under
// every figure measured over a socket.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <boost/beast/http/field.hpp>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "domain/clock.hpp"
#include "server/server.hpp"
#include "server/settings.hpp"

namespace {

using namespace corvane::service;
using boost::beast::http::field;
using boost::beast::http::verb;

// A service on a database of its own, removed again at exit, with one signed-in guest who has
// 20 entries in the address book and 20 notifications.
class BenchService {
 public:
  // Order matters here. The sign-in runs first, while guest_token_ is still empty, so call() sends
  // it without an Authorization header; every later call carries the token and acts as that guest.
  // If an expected field is missing from an answer, at() throws and the fixture is never finished.
  BenchService()
      : folder_(std::filesystem::temp_directory_path() /
                ("corvane-service-bench-" + std::to_string(::getpid()))),
        server_(settings(folder_), clock_) {
    guest_token_ = call(verb::post, "/api/v1/auth/guest").at("accessToken");
    const auto user_id = call(verb::get, "/api/v1/users/me").at("id");
    for (int index = 0; index < 20; ++index) {
      // The ids run from 100000000 to 100000019, so no two entries name the same device.
      call(verb::post, "/api/v1/contacts",
           {{"name", "Computer " + std::to_string(index)},
            {"devicePublicId", std::to_string(100000000 + index)}});
      call(verb::post, "/api/v1/dev/notifications",
           {{"userId", user_id}, {"title", "Notice"}, {"body", "Something happened."}});
    }
  }
  ~BenchService() { std::filesystem::remove_all(folder_); }

  // Answers one request as the guest, when there is one yet.
  nlohmann::json call(verb method, std::string_view target, const nlohmann::json& body = nullptr) {
    http::Request request{method, target, 11};
    if (!guest_token_.empty()) {
      request.set(field::authorization, "Bearer " + guest_token_);
    }
    if (!body.is_null()) {
      request.set(field::content_type, "application/json");
      request.body() = body.dump();
      // Derives Content-Length from the body, so it has to follow the assignment of the body.
      request.prepare_payload();
    }
    // Setup expects string responses only; std::get throws std::bad_variant_access for any other
    // kind of response.
    const auto response = std::get<http::StringResponse>(server_.handler().handle(request));
    // An empty body, as a 204 has, would make parse() throw, so it becomes a null JSON value
    // instead.
    return response.body().empty() ? nlohmann::json() : nlohmann::json::parse(response.body());
  }

  const http::RequestHandler& handler() const { return server_.handler(); }
  const std::string& guest_token() const { return guest_token_; }

 private:
  static Settings settings(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    Settings settings;
    // Port 0 leaves the choice of a free port to the system, so no fixed port is claimed.
    settings.listen.port(0);
    settings.database = folder / "service.db";
    settings.interface_dir = CORVANE_FRONTEND_DIST;
    // For the notifications, and the house advertisement the banner shows.
    settings.api.development = true;
    return settings;
  }

  // Members are initialised in this order, whatever the initialiser list says: server_ is built
  // from folder_ and clock_, so both must stay above it.
  std::filesystem::path folder_;
  domain::SystemClock clock_;
  Server server_;
  std::string guest_token_;
};

// The local static is built on the first call and shared by all benchmarks, so the guest and its
// records are created once per process.
const BenchService& service() {
  static const BenchService instance;
  return instance;
}

// The request is built once, ahead of the loop, and handled again unchanged in each iteration, so
// building it is not part of the figure.
void answer(benchmark::State& state, const std::string& target, bool signed_in) {
  http::Request request{verb::get, target, 11};
  if (signed_in) {
    request.set(field::authorization, "Bearer " + service().guest_token());
  }
  for (auto _ : state) {
    auto response = service().handler().handle(request);
    // Keeps the compiler from dropping a response that nothing reads.
    benchmark::DoNotOptimize(response);
  }
}

BENCHMARK_CAPTURE(answer, health, std::string("/api/v1/health"), false);
BENCHMARK_CAPTURE(answer, users_me, std::string("/api/v1/users/me"), true);
BENCHMARK_CAPTURE(answer, devices, std::string("/api/v1/devices"), true);
BENCHMARK_CAPTURE(answer, contacts, std::string("/api/v1/contacts"), true);
BENCHMARK_CAPTURE(answer, notifications_page, std::string("/api/v1/notifications?page=1"), true);
BENCHMARK_CAPTURE(answer, usage_me, std::string("/api/v1/usage/me"), true);
BENCHMARK_CAPTURE(answer, advertisement_banner, std::string("/api/v1/advertisements/banner"), true);
BENCHMARK_CAPTURE(answer, unknown_api_path, std::string("/api/v1/nothing"), false);
BENCHMARK_CAPTURE(answer, entry_page, std::string("/"), false);
BENCHMARK_CAPTURE(answer, address_inside_the_interface, std::string("/devices/123"), false);

}  // namespace
