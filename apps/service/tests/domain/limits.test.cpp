/*
 * Drives the failure delay and the limit table with hand-made times instead of a clock, so each
 * expected wait is exact. A call that has nothing to wait for gives an empty optional, which is
 * why "no wait" is checked with `EXPECT_FALSE`.
 */
#include "domain/limits.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "domain/failure_delay.hpp"

namespace corvane::service::domain {
namespace {

using namespace std::chrono_literals;

const TimePoint start{};
// Two free failures, then 1 s, 2 s, 4 s and 5 s at most; one failure forgiven a minute.
const FailureAllowance allowance{
    .free_failures = 2, .first_wait = 1s, .longest_wait = 5s, .forgiven_every = 1min};

// Fails `key` `count` times at `at`.
void fail(FailureDelay& delay, std::string_view key, int count, TimePoint at) {
  for (int failure = 0; failure < count; ++failure) {
    delay.fail(key, at);
  }
}

TEST(FailureDelayTest, WaitsAfterTheFreeFailuresTwiceAsLongEachTimeUpToTheLongest) {
  FailureDelay delay(allowance);
  fail(delay, "ann", 2, start);
  EXPECT_FALSE(delay.wait_for("ann", start));
  auto now = start;
  // These waits add up to 17 s, less than the minute after which a failure is forgiven, so the
  // count only grows.
  for (const auto wait : {1s, 2s, 4s, 5s, 5s}) {
    delay.fail("ann", now);
    EXPECT_EQ(delay.wait_for("ann", now), wait);
    EXPECT_EQ(delay.wait_for("ann", now + wait - 1ms), 1ms);
    now += wait;
    EXPECT_FALSE(delay.wait_for("ann", now));
  }
  EXPECT_FALSE(delay.wait_for("bob", now)) << "each key counts its own failures";
}

TEST(FailureDelayTest, ForgivesOneFailureForEachPeriodWithoutOne) {
  FailureDelay delay(allowance);
  fail(delay, "ann", 4, start);
  // Two minutes without a failure leave two of the four.
  delay.fail("ann", start + 2min + 59s);
  // The 59 s of the unfinished third minute forgive nothing: 4 - 2 + 1 = 3 failures, the first
  // that waits.
  EXPECT_EQ(delay.wait_for("ann", start + 2min + 59s), 1s);
  fail(delay, "bob", 4, start);
  delay.fail("bob", start + 10min);
  EXPECT_FALSE(delay.wait_for("bob", start + 10min)) << "all four forgiven: the first is free";
}

TEST(FailureDelayTest, ASuccessClearsTheKey) {
  FailureDelay delay(allowance);
  fail(delay, "ann", 3, start);
  delay.clear("ann");
  EXPECT_FALSE(delay.wait_for("ann", start));
  // Two more failures stay free only if the count itself was cleared, not just the wait.
  fail(delay, "ann", 2, start);
  EXPECT_FALSE(delay.wait_for("ann", start));
}

TEST(FailureDelayTest, ForgetsOnlyTheKeysWithNothingLeftToWaitOrForgive) {
  FailureDelay delay(allowance);
  fail(delay, "ann", 2, start);
  fail(delay, "bob", 3, start);
  // At 59 s "ann" has no wait but also no failure forgiven yet, so dropping her would make her
  // next failure free.
  delay.forget_idle(start + 59s);
  EXPECT_EQ(delay.wait_for("bob", start + 500ms), 500ms);
  delay.fail("ann", start + 59s);
  EXPECT_EQ(delay.wait_for("ann", start + 59s), 1s) << "its two failures were kept";
}

TEST(LimitTableTest, EveryLimitComesFromItsSetting) {
  LimitSettings settings;
  settings.guests_per_address = {.events = 1, .window = 1h};
  // With no free failures the first one already waits.
  settings.sign_in_failures_per_account.free_failures = 0;
  Limits limits(settings);
  EXPECT_FALSE(limits.guests_per_address.take("127.0.0.2", start));
  EXPECT_EQ(limits.guests_per_address.take("127.0.0.2", start), 1h);
  limits.sign_in_failures_per_account.fail("asha@example.org", start);
  EXPECT_EQ(limits.sign_in_failures_per_account.wait_for("asha@example.org", start), 1s);
}

}  // namespace
}  // namespace corvane::service::domain
