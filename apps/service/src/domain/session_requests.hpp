#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "domain/clock.hpp"
#include "domain/event_batch.hpp"
#include "domain/permissions.hpp"
#include "domain/plans.hpp"
#include "store/connection.hpp"
#include "store/sessions.hpp"
#include "store/users.hpp"

namespace corvane::service::domain {

// How long a request waits for the owner's answer, and the plans' allowances.
struct SessionPolicy {
  std::chrono::seconds request_lifetime{120};
  PlanRules plans{};
};

// What a viewer asks for: a computer by its ID, the permissions, and what may open a plan's
// gate (a watched advertisement, a served wait).
struct SessionAsk {
  std::string device_public_id;
  PermissionSet requested;
  std::optional<std::string> ad_impression_id;
  std::optional<std::string> wait_ticket_id;
};

// Why a request for a connection is refused: no computer has the ID, its owner blocked the
// viewer, or a plan's gate is closed.
enum class RequestRefusal { unknown_device, blocked, account_required, wait_required, ad_required };

// A refused request. A closed wait gate hands out a ticket (kept, so the viewer can come back
// with it) and the time left until it opens.
struct RequestRefused {
  RequestRefusal reason;
  std::string wait_ticket_id{};
  std::chrono::milliseconds wait{};
};

// The new session, whether it started at once (its viewer is enrolled on the computer), and
// the endings of the sessions it replaced, to be sent once the transaction commits.
struct SessionCreated {
  store::SessionRow session;
  bool started = false;
  EventBatch events;
};

using SessionRequestOutcome = std::variant<SessionCreated, RequestRefused>;

// Asks, in the caller's transaction, for a connection by `viewer` to the computer of
// `ask.device_public_id` at `now`: refused by the first closed gate, or a new pending session
// (an active one for an enrolled viewer) that replaces the computer's other open sessions.
SessionRequestOutcome request_session(store::Connection& connection, const SessionPolicy& policy,
                                      const store::UserRow& viewer, const SessionAsk& ask,
                                      TimePoint now);

// When a session that starts at `now` must end by its viewer's plan, given the viewer's use of
// the day so far; none when the plan sets no limit.
std::optional<std::int64_t> plan_end(store::Connection& connection, const PlanRules& plans,
                                     const store::SessionRow& session, TimePoint now);

}  // namespace corvane::service::domain
