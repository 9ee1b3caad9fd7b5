// What a failed sign-in costs the service at the real password cost: a wrong password for an
// address with an account and any password for one without cost the same single hash, so that
// neither answers sooner; an attempt refused while its address waits costs no hash at all.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <boost/beast/http/field.hpp>
#include <filesystem>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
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

// Time stands still, so that a wait never ends while it is measured.
class StillClock final : public domain::Clock {
 public:
  domain::TimePoint now() const override { return now_; }

 private:
  domain::TimePoint now_ =
      std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
};

constexpr std::string_view known_address = "asha@example.org";
constexpr std::string_view client_address = "127.0.0.2";

// A service on a database of its own, removed again at exit, with one account; `adjust` changes
// its limits.
class BenchService {
 public:
  BenchService(std::string_view name, const std::function<void(domain::LimitSettings&)>& adjust)
      : folder_(std::filesystem::temp_directory_path() /
                ("corvane-sign-in-bench-" + std::string(name) + "-" + std::to_string(::getpid()))),
        server_(settings(folder_, adjust), clock_) {
    const auto registered = post("/api/v1/auth/register", {{"email", known_address},
                                                           {"password", "correct horse 1"},
                                                           {"displayName", "Asha Rao"},
                                                           {"country", "IN"}});
    if (registered.result() != boost::beast::http::status::created) {
      throw std::runtime_error("the account was not registered: " + registered.body());
    }
  }
  ~BenchService() { std::filesystem::remove_all(folder_); }

  http::StringResponse post(std::string_view target, const nlohmann::json& body) const {
    http::Request request{verb::post, target, 11};
    request.set(field::content_type, "application/json");
    request.body() = body.dump();
    request.prepare_payload();
    return std::get<http::StringResponse>(
        server_.handler().handle(request, std::string(client_address)));
  }

  // Signs in to `email` with a wrong password and answers the status.
  unsigned fail_sign_in(std::string_view email) const {
    return post("/api/v1/auth/login", {{"email", email}, {"password", "not the password"}})
        .result_int();
  }

 private:
  static Settings settings(const std::filesystem::path& folder,
                           const std::function<void(domain::LimitSettings&)>& adjust) {
    std::filesystem::create_directories(folder);
    Settings settings;
    settings.listen.port(0);
    settings.database = folder / "service.db";
    adjust(settings.api.limits);
    return settings;
  }

  std::filesystem::path folder_;
  StillClock clock_;
  Server server_;
};

// Nothing ever waits, so that every attempt is checked.
const BenchService& unlimited() {
  static const BenchService instance("unlimited", [](domain::LimitSettings& limits) {
    for (auto* failures :
         {&limits.sign_in_failures_per_account, &limits.sign_in_failures_per_address}) {
      failures->free_failures = std::numeric_limits<unsigned>::max();
    }
  });
  return instance;
}

// The real limits, with the known address failed until it waits.
const BenchService& waiting() {
  static const BenchService instance("waiting", [](domain::LimitSettings&) {});
  static const bool waits = [] {
    while (instance.fail_sign_in(known_address) != 429) {
    }
    return true;
  }();
  static_cast<void>(waits);
  return instance;
}

void sign_in_fails(benchmark::State& state, const BenchService& (*service)(),
                   std::string_view email, unsigned expected_status) {
  const auto& bench = service();
  for (auto _ : state) {
    if (bench.fail_sign_in(email) != expected_status) {
      state.SkipWithError("the attempt was answered unexpectedly");
      return;
    }
  }
}

BENCHMARK_CAPTURE(sign_in_fails, wrong_password_for_an_account, unlimited, known_address, 401)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sign_in_fails, address_without_an_account, unlimited, "nobody@example.org", 401)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sign_in_fails, refused_while_the_address_waits, waiting, known_address, 429)
    ->Unit(benchmark::kMillisecond);

}  // namespace
