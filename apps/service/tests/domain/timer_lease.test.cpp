// The timers' lease among instances on one database: one holds it while it renews it, and a
// stopping one hands it over at once.
#include "domain/timer_lease.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "test_service.hpp"

namespace corvane::service::domain {
namespace {

using namespace std::chrono_literals;

TEST(TimerLease, OneInstanceHoldsItUntilItStopsOrLetsItLapse) {
  const test_support::TemporaryFolder folder;
  store::Store store(test_support::test_settings(folder.path()).store_location(), 1);
  const TimePoint start{std::chrono::sys_days{std::chrono::year{2026} / 12 / 14}};
  std::optional<TimerLease> first(std::in_place, store);
  TimerLease second(store);

  EXPECT_TRUE(first->hold(start));
  EXPECT_FALSE(second.hold(start + 1s));
  EXPECT_TRUE(first->hold(start + 4s));
  // Renewed at 4 s, so still the first's at 8 s.
  EXPECT_FALSE(second.hold(start + 8s));
  // Lapsed: the first stopped renewing at 4 s.
  EXPECT_TRUE(second.hold(start + 4s + TimerLease::lifetime));
  EXPECT_FALSE(first->hold(start + 10s));

  EXPECT_TRUE(first->hold(start + 20s));
  first.reset();
  EXPECT_TRUE(second.hold(start + 21s));
}

}  // namespace
}  // namespace corvane::service::domain
