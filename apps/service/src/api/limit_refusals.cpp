#include "api/limit_refusals.hpp"

#include <string>

#include "http/problem.hpp"

namespace corvane::service::api {
namespace {

using namespace std::chrono_literals;

// A wait as a person reads it: seconds up to two minutes, then minutes up to two hours, then
// hours, each rounded up.
std::string wait_text(std::chrono::milliseconds wait) {
  const auto in = [&](std::chrono::milliseconds unit, std::string_view name) {
    const auto count = (wait + unit - 1ms) / unit;
    return std::to_string(count) + " " + std::string(name) + (count == 1 ? "" : "s");
  };
  if (wait < 2min) {
    return in(1s, "second");
  }
  return wait < 2h ? in(1min, "minute") : in(1h, "hour");
}

}  // namespace

std::int64_t whole_seconds(std::chrono::milliseconds duration) {
  return std::chrono::ceil<std::chrono::seconds>(duration).count();
}

void refuse_during(std::optional<std::chrono::milliseconds> wait, std::string_view what,
                   std::string_view otherwise) {
  if (!wait) {
    return;
  }
  auto title = std::string(what) + " Try again in " + wait_text(*wait);
  if (!otherwise.empty()) {
    title += ", or " + std::string(otherwise);
  }
  throw http::Refusal(http::Problem{.status = boost::beast::http::status::too_many_requests,
                                    .title = title + ".",
                                    .code = "rate_limited",
                                    .retry_after_seconds = whole_seconds(*wait)});
}

void within(domain::RateLimiter& limiter, std::string_view key, domain::TimePoint now, bool take,
            std::string_view what, std::string_view otherwise) {
  refuse_during(take ? limiter.take(key, now) : limiter.wait_for(key, now), what, otherwise);
}

}  // namespace corvane::service::api
