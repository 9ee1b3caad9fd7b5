#pragma once

#include <chrono>

namespace corvane::platform {

/// A clock that only moves forward, whatever happens to the wall clock.
class MonotonicClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  using duration = std::chrono::steady_clock::duration;

  virtual ~MonotonicClock() = default;

  /// The current reading.
  [[nodiscard]] virtual time_point now() const = 0;
};

/// The system's steady clock.
class SteadyClock final : public MonotonicClock {
 public:
  /// Reads std::chrono::steady_clock.
  [[nodiscard]] time_point now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace corvane::platform
