#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "domain/clock.hpp"

namespace corvane::service::domain {

// Allows each key `capacity` events within `window`, refilled evenly (a token bucket).
// Safe to use from several threads.
class RateLimiter {
 public:
  RateLimiter(unsigned capacity, std::chrono::milliseconds window);

  // Takes one event for `key`; when none is left, nothing is taken and the answer is how long
  // until the next one is.
  std::optional<std::chrono::milliseconds> take(std::string_view key, TimePoint now);
  // How long until `key` has an event again; nothing when it has one now.
  std::optional<std::chrono::milliseconds> wait_for(std::string_view key, TimePoint now);

  // Drops the keys whose buckets are full again, so memory follows only recent callers.
  void forget_idle(TimePoint now);

 private:
  struct Bucket {
    double tokens;
    TimePoint updated;
  };
  Bucket& refilled(std::string_view key, TimePoint now);
  std::optional<std::chrono::milliseconds> shortfall(const Bucket& bucket) const;

  double capacity_;
  // Events regained per millisecond.
  double refill_rate_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

// The limits on requests for sessions: the attempts of one viewer and of one source address, and,
// more tightly, their attempts on IDs that belong to no device, so that IDs cannot be found by
// trying them in turn.
struct RequestLimits {
  RateLimiter requests_per_viewer{20, std::chrono::minutes{1}};
  RateLimiter requests_per_address{60, std::chrono::minutes{1}};
  RateLimiter unknown_ids_per_viewer{10, std::chrono::minutes{10}};
  RateLimiter unknown_ids_per_address{30, std::chrono::minutes{10}};

  void forget_idle(TimePoint now);
};

}  // namespace corvane::service::domain
