#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace corvane::service::domain {

using TimePoint = std::chrono::sys_time<std::chrono::milliseconds>;

// The wall clock the service's rules read; tests set their own.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
};

// The system's clock.
class SystemClock final : public Clock {
 public:
  TimePoint now() const override;
};

// Unix milliseconds, as the store keeps times.
std::int64_t unix_milliseconds(TimePoint time);
TimePoint from_unix_milliseconds(std::int64_t milliseconds);
// Whole Unix seconds, as tokens and authenticator codes count time.
std::int64_t unix_seconds(TimePoint time);

// ISO 8601 in UTC with milliseconds, as every `...Utc` field carries it: 2026-12-14T16:33:15.123Z.
std::string utc_text(TimePoint time);

}  // namespace corvane::service::domain
