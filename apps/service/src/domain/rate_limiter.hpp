#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "domain/clock.hpp"

namespace corvane::service::domain {

// As many as `events` within `window`.
struct Allowance {
  unsigned events;
  std::chrono::milliseconds window;
};

// Allows each key its allowance, refilled evenly (a token bucket, kept as the time at which
// each key's bucket is full again, so that waits come out to the millisecond). Safe to use
// from several threads.
class RateLimiter {
 public:
  // `allowance` has at least one event.
  explicit RateLimiter(Allowance allowance);

  // Takes one event for `key`; when none is left, nothing is taken and the answer is how long
  // until the next one is.
  std::optional<std::chrono::milliseconds> take(std::string_view key, TimePoint now);
  // How long until `key` has an event again; nothing when it has one now.
  std::optional<std::chrono::milliseconds> wait_for(std::string_view key, TimePoint now);

  // Drops the keys whose buckets are full again, so memory follows only recent callers.
  void forget_idle(TimePoint now);

 private:
  // When the bucket of `key` would be full again after one more event.
  TimePoint full_after_one_more(std::string_view key, TimePoint now) const;
  std::optional<std::chrono::milliseconds> shortfall(TimePoint full_again, TimePoint now) const;

  std::chrono::milliseconds window_;
  // How long one event takes to come back.
  std::chrono::milliseconds interval_;
  std::mutex mutex_;
  // When each key's bucket is full again.
  std::unordered_map<std::string, TimePoint> full_at_;
};

}  // namespace corvane::service::domain
