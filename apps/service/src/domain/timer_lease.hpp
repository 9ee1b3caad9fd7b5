#pragma once

#include <chrono>
#include <string>

#include "domain/clock.hpp"
#include "store/store.hpp"

namespace corvane::service::domain {

// Which instance of the service runs the timers that act on the whole database (the ends of
// requests and sessions whose deadlines have passed), so that several instances on one
// database act once, not once each. The holder renews the lease at every pass; an instance that
// stops gives it up, and one that dies loses it when it lapses, after 5 s.
class TimerLease {
 public:
  static constexpr std::chrono::seconds lifetime{5};

  explicit TimerLease(store::Store& store);
  // Gives the lease up for the next instance; a failing database lets it lapse instead.
  ~TimerLease();

  TimerLease(const TimerLease&) = delete;
  TimerLease& operator=(const TimerLease&) = delete;

  // Takes or renews the lease; whether this instance holds it until `now` + lifetime.
  bool hold(TimePoint now);

 private:
  store::Store& store_;
  // This instance, among all that share the database.
  std::string holder_;
};

}  // namespace corvane::service::domain
