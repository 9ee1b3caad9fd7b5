#pragma once

#include <atomic>
#include <chrono>

#include "domain/clock.hpp"

namespace corvane::service::test_support {

// A clock that stands still until a test moves it.
class ManualClock final : public domain::Clock {
 public:
  explicit ManualClock(domain::TimePoint start) : now_(start) {}

  domain::TimePoint now() const override { return now_.load(); }
  void advance(std::chrono::milliseconds by) { now_.store(now_.load() + by); }

 private:
  std::atomic<domain::TimePoint> now_;
};

}  // namespace corvane::service::test_support
