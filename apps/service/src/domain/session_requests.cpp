/*
 * Decides whether a viewer may connect to a device and, if so, creates the session.
 * `request_session` looks up the device and blocks, gathers the day's use and any ticket or
 * watched advertisement, and lets `first_gate` choose. Past the gates it spends what was
 * presented, ends the device's open sessions and inserts the new one. All this runs on the
 * caller's connection, and the events are returned for the caller to send. `plan_end` works out
 * the end of a session from the use at a given moment.
 */
#include "domain/session_requests.hpp"

#include "domain/public_ids.hpp"
#include "domain/session_endings.hpp"
#include "domain/session_rules.hpp"
#include "domain/tokens.hpp"
#include "store/advertisements.hpp"
#include "store/blocks.hpp"
#include "store/devices.hpp"
#include "store/enrolments.hpp"
#include "store/wait_tickets.hpp"

namespace corvane::service::domain {
namespace {

// A served wait opens a connection for this long before the ticket lapses.
constexpr std::chrono::minutes wait_ticket_lifetime{10};

// No time stays no time, so a session without a planned end is stored without one.
std::optional<std::int64_t> milliseconds_of(std::optional<TimePoint> time) {
  return time ? std::optional(unix_milliseconds(*time)) : std::nullopt;
}

// Answers with a ticket and the time still to wait. A new ticket is written on the caller's
// connection, so undoing that transaction because of the refusal would lose the ticket just handed
// out.
RequestRefused wait_required(store::Connection& connection, const PlanRules& plans,
                             const store::UserRow& viewer, const SessionAsk& ask,
                             std::int64_t now) {
  // A ticket still being served is handed back with what is left of its wait.
  if (ask.wait_ticket_id) {
    // Asking again does not restart the wait: a ticket ready in 12 seconds comes back with 12
    // seconds. What is left is above zero, since a ready ticket would have counted as waited and
    // not led here.
    if (const auto ready =
            store::wait_tickets::ready_at(connection, *ask.wait_ticket_id, viewer.id, now)) {
      return {RequestRefusal::wait_required, *ask.wait_ticket_id,
              std::chrono::milliseconds{*ready - now}};
    }
  }
  // Lapsed tickets go when new ones are made, so the table holds only the recent ones.
  store::wait_tickets::delete_expired(connection, now);
  auto ticket = new_identifier();
  // With a wait of 30 seconds the ticket is ready 30,000 ms from now and lapses at 630,000 ms, as
  // its lifetime counts from the end of the wait.
  const auto ready_at = now + std::chrono::milliseconds{plans.wait}.count();
  store::wait_tickets::insert(connection, ticket, viewer.id, ready_at,
                              ready_at + std::chrono::milliseconds{wait_ticket_lifetime}.count());
  return {RequestRefusal::wait_required, std::move(ticket), plans.wait};
}

}  // namespace

SessionRequestOutcome request_session(store::Connection& connection, const SessionPolicy& policy,
                                      const store::UserRow& viewer, const SessionAsk& ask,
                                      TimePoint now) {
  const auto at = unix_milliseconds(now);
  const auto device = store::devices::find_by_public_id(connection, ask.device_public_id);
  if (!device) {
    return RequestRefused{RequestRefusal::unknown_device};
  }
  // Comes after the lookup, which supplies the owner's ID, and before the gates, so a blocked
  // viewer spends no ticket.
  if (store::blocks::is_blocked(connection, device->user_id, viewer.id)) {
    return RequestRefused{RequestRefusal::blocked};
  }

  const auto usage =
      store::sessions::day_usage(connection, viewer.id, unix_milliseconds(day_start(now)), at);
  // Without a ready time the fallback `at + 1` is later than `at` and counts as not waited; a
  // ticket ready exactly now passes.
  const bool waited = ask.wait_ticket_id &&
                      store::wait_tickets::ready_at(connection, *ask.wait_ticket_id, viewer.id, at)
                              .value_or(at + 1) <= at;
  const bool watched = ask.ad_impression_id && store::advertisements::watched_unused(
                                                   connection, *ask.ad_impression_id, viewer.id);
  const auto gate =
      first_gate(policy.plans, {.is_guest = viewer.is_guest,
                                .usage = usage,
                                .device_public_id = ask.device_public_id,
                                .waited = waited,
                                .advertisement_exists = store::advertisements::any(connection),
                                .advertisement_watched = watched});
  switch (gate) {
    case Gate::account_required:
      return RequestRefused{RequestRefusal::account_required};
    case Gate::wait_required:
      return wait_required(connection, policy.plans, viewer, ask, at);
    case Gate::ad_required:
      return RequestRefused{RequestRefusal::ad_required};
    case Gate::open:
      break;
  }
  // What opened the gate is used up with this connection.
  if (waited && wait_applies(policy.plans, viewer.is_guest, usage)) {
    // A ticket presented while no wait applies is kept.
    store::wait_tickets::remove(connection, *ask.wait_ticket_id);
  }
  // Accounts do not meet the advertisement gate, so theirs is not used up.
  if (watched && viewer.is_guest) {
    store::advertisements::use_impression(connection, *ask.ad_impression_id, at);
  }

  EventBatch events;
  // Must precede the insert, or the new session would itself be among the device's open ones and
  // be ended at once.
  end_sessions_of_device(connection, device->public_id, end_reasons::superseded, now, events);
  const auto viewer_device = store::devices::latest_of_user(connection, viewer.id);
  // Starts as a request: pending, nothing granted, and with a deadline for the answer. A viewer
  // without a device of their own leaves the viewer's device fields empty.
  store::SessionRow session{
      .id = new_identifier(),
      .device_id = device->id,
      .device_public_id = device->public_id,
      .device_name = device->name,
      .owner_user_id = device->user_id,
      .viewer_user_id = viewer.id,
      .viewer_public_id = viewer_device ? viewer_device->public_id : "",
      .viewer_device_name = viewer_device ? viewer_device->name : "",
      .status = std::string(status_text(SessionStatus::pending)),
      .requested = ask.requested.text(),
      .granted = PermissionSet{}.text(),
      .created_at = at,
      .expires_at = at + std::chrono::milliseconds{policy.request_lifetime}.count()};
  // An enrolled viewer's request starts at once with the standing permissions, within the asked.
  const auto enrolled = store::enrolments::permissions_of(connection, device->id, viewer.id);
  if (enrolled) {
    // A stored list that cannot be parsed falls back to the screen alone.
    const auto standing = PermissionSet::parse(*enrolled).value_or(PermissionSet::screen_view());
    session.status = status_text(SessionStatus::active);
    // Standing "ScreenView, Mouse" and a request for "Mouse, Audio" give "ScreenView, Mouse": the
    // request gains the screen, and Audio drops out.
    session.granted = (standing & grantable(ask.requested)).text();
    // Nobody has to answer this session any more, so the deadline goes.
    session.expires_at.reset();
    session.started_at = at;
    session.must_end_at =
        milliseconds_of(plan_end_of_session(policy.plans, viewer.is_guest, usage, now));
  }
  store::sessions::insert(connection, session);
  // Read back so that the caller gets the row as stored, not the local copy.
  return SessionCreated{.session = *store::sessions::find(connection, session.id),
                        .started = enrolled.has_value(),
                        .events = std::move(events)};
}

// Takes `now` as the start and counts the use up to it: with ten minutes allowed, a guest who has
// used seven gets an end three minutes later, and an account gets none.
std::optional<std::int64_t> plan_end(store::Connection& connection, const PlanRules& plans,
                                     const store::SessionRow& session, TimePoint now) {
  const auto usage =
      store::sessions::day_usage(connection, session.viewer_user_id,
                                 unix_milliseconds(day_start(now)), unix_milliseconds(now));
  return milliseconds_of(plan_end_of_session(plans, session.viewer_is_guest, usage, now));
}

}  // namespace corvane::service::domain
