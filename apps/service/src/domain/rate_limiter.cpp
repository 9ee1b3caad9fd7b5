/*
 * Limits events per key with buckets that are refilled on access rather than by a timer. `take`
 * and `wait_for` both bring the bucket up to date through `refilled` and then ask `shortfall`;
 * these two helpers take no lock and count on the caller holding it.
 */
#include "domain/rate_limiter.hpp"

#include <algorithm>
#include <cmath>

namespace corvane::service::domain {

// Twenty events a minute come to 20 / 60,000, one token every 3,000 ms.
RateLimiter::RateLimiter(unsigned capacity, std::chrono::milliseconds window)
    : capacity_(capacity),
      refill_rate_(static_cast<double>(capacity) / static_cast<double>(window.count())) {}

RateLimiter::Bucket& RateLimiter::refilled(std::string_view key, TimePoint now) {
  // A key not seen before starts with a full bucket.
  auto [bucket, added] = buckets_.try_emplace(std::string(key), Bucket{capacity_, now});
  if (!added) {
    // When `now` lies before the last update, nothing is refilled and the stamp stays, so no
    // stretch of time is credited twice.
    const auto elapsed =
        std::max<double>(0, static_cast<double>((now - bucket->second.updated).count()));
    bucket->second.tokens = std::min(capacity_, bucket->second.tokens + elapsed * refill_rate_);
    bucket->second.updated = std::max(now, bucket->second.updated);
  }
  return bucket->second;
}

std::optional<std::chrono::milliseconds> RateLimiter::shortfall(const Bucket& bucket) const {
  if (bucket.tokens >= 1) {
    return std::nullopt;
  }
  // Rounded up so that the caller is not told to return too early.
  return std::chrono::milliseconds{
      static_cast<std::int64_t>(std::ceil((1 - bucket.tokens) / refill_rate_))};
}

std::optional<std::chrono::milliseconds> RateLimiter::take(std::string_view key, TimePoint now) {
  const std::scoped_lock lock(mutex_);
  auto& bucket = refilled(key, now);
  const auto wait = shortfall(bucket);
  if (!wait) {
    bucket.tokens -= 1;
  }
  return wait;
}

std::optional<std::chrono::milliseconds> RateLimiter::wait_for(std::string_view key,
                                                               TimePoint now) {
  const std::scoped_lock lock(mutex_);
  return shortfall(refilled(key, now));
}

void RateLimiter::forget_idle(TimePoint now) {
  const std::scoped_lock lock(mutex_);
  // A full bucket equals a new one, so dropping it changes no later answer.
  std::erase_if(buckets_, [&](const auto& entry) {
    const auto elapsed = static_cast<double>((now - entry.second.updated).count());
    return entry.second.tokens + elapsed * refill_rate_ >= capacity_;
  });
}

void RequestLimits::forget_idle(TimePoint now) {
  for (auto* limiter : {&requests_per_viewer, &requests_per_address, &unknown_ids_per_viewer,
                        &unknown_ids_per_address}) {
    limiter->forget_idle(now);
  }
}

}  // namespace corvane::service::domain
