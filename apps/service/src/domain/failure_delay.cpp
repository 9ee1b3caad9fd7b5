#include "domain/failure_delay.hpp"

#include <algorithm>
#include <cstdint>

namespace corvane::service::domain {

FailureDelay::FailureDelay(FailureAllowance allowance) : allowance_(allowance) {}

unsigned FailureDelay::unforgiven(const Failures& failures, TimePoint now) const {
  const auto forgiven =
      std::max<std::int64_t>(0, (now - failures.last) / allowance_.forgiven_every);
  return forgiven >= failures.count ? 0 : failures.count - static_cast<unsigned>(forgiven);
}

std::chrono::milliseconds FailureDelay::wait_after(unsigned count) const {
  if (count <= allowance_.free_failures) {
    return {};
  }
  auto wait = allowance_.first_wait;
  for (auto doublings = count - allowance_.free_failures - 1;
       doublings > 0 && wait < allowance_.longest_wait; --doublings) {
    wait *= 2;
  }
  return std::min(wait, allowance_.longest_wait);
}

std::optional<std::chrono::milliseconds> FailureDelay::wait_for(std::string_view key,
                                                                TimePoint now) {
  const std::scoped_lock lock(mutex_);
  const auto found = keys_.find(std::string(key));
  if (found == keys_.end() || found->second.free_at <= now) {
    return std::nullopt;
  }
  return found->second.free_at - now;
}

void FailureDelay::fail(std::string_view key, TimePoint now) {
  const std::scoped_lock lock(mutex_);
  auto& failures = keys_.try_emplace(std::string(key), Failures{0, now, now}).first->second;
  failures.count = unforgiven(failures, now) + 1;
  failures.last = std::max(failures.last, now);
  failures.free_at = std::max(failures.free_at, now + wait_after(failures.count));
}

void FailureDelay::clear(std::string_view key) {
  const std::scoped_lock lock(mutex_);
  keys_.erase(std::string(key));
}

void FailureDelay::forget_idle(TimePoint now) {
  const std::scoped_lock lock(mutex_);
  std::erase_if(keys_, [&](const auto& entry) {
    return unforgiven(entry.second, now) == 0 && entry.second.free_at <= now;
  });
}

}  // namespace corvane::service::domain
