#include "domain/rate_limiter.hpp"

#include <algorithm>

namespace corvane::service::domain {

RateLimiter::RateLimiter(Allowance allowance)
    : window_(allowance.window), interval_(allowance.window / allowance.events) {}

TimePoint RateLimiter::full_after_one_more(std::string_view key, TimePoint now) const {
  const auto found = full_at_.find(std::string(key));
  return std::max(found == full_at_.end() ? now : found->second, now) + interval_;
}

std::optional<std::chrono::milliseconds> RateLimiter::shortfall(TimePoint full_again,
                                                                TimePoint now) const {
  // The bucket holds a window's worth of events: one more fits while it stays within that.
  const auto beyond = full_again - now - window_;
  if (beyond <= std::chrono::milliseconds::zero()) {
    return std::nullopt;
  }
  return beyond;
}

std::optional<std::chrono::milliseconds> RateLimiter::take(std::string_view key, TimePoint now) {
  const std::scoped_lock lock(mutex_);
  const auto full_again = full_after_one_more(key, now);
  const auto wait = shortfall(full_again, now);
  if (!wait) {
    full_at_.insert_or_assign(std::string(key), full_again);
  }
  return wait;
}

std::optional<std::chrono::milliseconds> RateLimiter::wait_for(std::string_view key,
                                                               TimePoint now) {
  const std::scoped_lock lock(mutex_);
  return shortfall(full_after_one_more(key, now), now);
}

void RateLimiter::forget_idle(TimePoint now) {
  const std::scoped_lock lock(mutex_);
  std::erase_if(full_at_, [&](const auto& entry) { return entry.second <= now; });
}

}  // namespace corvane::service::domain
