#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "domain/clock.hpp"
#include "store/sessions.hpp"

namespace corvane::service::domain {

// The service's allowances for viewers, by plan.
struct PlanRules {
  // A guest's session time a day, and the remote computers a guest may use a day.
  std::chrono::minutes guest_daily_time{10};
  unsigned guest_daily_devices = 1;
  // An account's session time a day before each new connection waits.
  std::chrono::minutes account_daily_time{60};
  // The wait before each new connection once the day's time is used; zero for none.
  std::chrono::seconds wait{30};
};

// A plan as clients see it: its name, the wait before each new connection once the allowance is
// used, and the minutes a day before that wait applies.
struct Plan {
  std::string_view name;
  std::chrono::seconds wait;
  std::chrono::minutes wait_after;
};

Plan plan_for(bool is_guest, const PlanRules& rules);

// The first gate a new connection has to pass, or `open`.
enum class Gate { open, account_required, wait_required, ad_required };

// What the gates look at when a viewer asks for a connection.
struct GateFacts {
  bool is_guest = false;
  const store::DayUsage& usage;
  std::string_view device_public_id;
  // The viewer presents a wait ticket whose wait is over.
  bool waited = false;
  // Guests watch an advertisement break before each connection while there are advertisements.
  bool advertisement_exists = false;
  // The viewer presents a watched advertisement break not used before.
  bool advertisement_watched = false;
};

Gate first_gate(const PlanRules& rules, const GateFacts& facts);

// Whether a new connection of the viewer has to wait, given the day's use.
bool wait_applies(const PlanRules& rules, bool is_guest, const store::DayUsage& usage);

// When the plan ends a session that starts at `start`: a guest has the rest of the day's time,
// or, once a wait has been served after that time was used, one more day's allowance; accounts
// are not cut off.
std::optional<TimePoint> plan_end_of_session(const PlanRules& rules, bool is_guest,
                                             const store::DayUsage& usage, TimePoint start);

// Midnight UTC of the day `time` falls on: the service counts use by UTC days.
TimePoint day_start(TimePoint time);

}  // namespace corvane::service::domain
