/*
 * Decides what a viewer's plan allows from the rules and the day's use, without reading the store
 * or a clock. `first_gate` says what stands before a new connection, and `plan_end_of_session`
 * says when one that starts must stop.
 */
#include "domain/plans.hpp"

#include <algorithm>

namespace corvane::service::domain {
namespace {

std::chrono::milliseconds daily_time(const PlanRules& rules, bool is_guest) {
  return is_guest ? rules.guest_daily_time : rules.account_daily_time;
}

}  // namespace

Plan plan_for(bool is_guest, const PlanRules& rules) {
  if (is_guest) {
    return {.name = "Guest", .wait = rules.wait, .wait_after = rules.guest_daily_time};
  }
  return {.name = "Free", .wait = rules.wait, .wait_after = rules.account_daily_time};
}

// Reaching the allowance exactly is enough: with ten minutes, a guest waits from 600,000 ms on.
bool wait_applies(const PlanRules& rules, bool is_guest, const store::DayUsage& usage) {
  return rules.wait > std::chrono::seconds::zero() &&
         std::chrono::milliseconds{usage.milliseconds} >= daily_time(rules, is_guest);
}

Gate first_gate(const PlanRules& rules, const GateFacts& facts) {
  if (facts.is_guest) {
    const auto& used = facts.usage.device_public_ids;
    // A computer already used today costs nothing more: with a limit of one, a guest may return to
    // the first but not open a second.
    const bool known_device = std::ranges::find(used, facts.device_public_id) != used.end();
    if (!known_device && used.size() >= rules.guest_daily_devices) {
      return Gate::account_required;
    }
  }
  // Checked after the account gate, so nobody serves a wait for a connection that needs an account
  // anyway.
  if (!facts.waited && wait_applies(rules, facts.is_guest, facts.usage)) {
    return Gate::wait_required;
  }
  if (facts.is_guest && facts.advertisement_exists && !facts.advertisement_watched) {
    return Gate::ad_required;
  }
  return Gate::open;
}

std::optional<TimePoint> plan_end_of_session(const PlanRules& rules, bool is_guest,
                                             const store::DayUsage& usage, TimePoint start) {
  if (!is_guest) {
    return std::nullopt;
  }
  // With ten minutes allowed, four used leave six; ten or more used leave nothing, so the full ten
  // are given.
  const auto left = std::chrono::milliseconds{rules.guest_daily_time} -
                    std::chrono::milliseconds{usage.milliseconds};
  return start + (left > std::chrono::milliseconds::zero()
                      ? left
                      : std::chrono::milliseconds{rules.guest_daily_time});
}

TimePoint day_start(TimePoint time) { return std::chrono::floor<std::chrono::days>(time); }

}  // namespace corvane::service::domain
