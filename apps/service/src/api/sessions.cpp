/*
 * Answers the session endpoints, from asking for a connection to approving, changing, ending or
 * blocking it. The handlers authenticate the caller and do their store work inside a single read
 * or write call. Those that name a session by ID pass through session_for, which turns the
 * domain's verdict into either the row or a refusal. The rejecting, ending and blocking handlers
 * share finish and differ only in the step they hand it. Events go out only after the write call
 * has returned, so nobody is told of a change that a refusal thrown inside it prevented.
 */
#include "api/sessions.hpp"

#include <nlohmann/json.hpp>
#include <variant>

#include "api/api_routes.hpp"
#include "api/limit_refusals.hpp"
#include "api/paging.hpp"
#include "api/records.hpp"
#include "api/request_body.hpp"
#include "api/signed_in.hpp"
#include "domain/permissions.hpp"
#include "domain/public_ids.hpp"
#include "domain/session_endings.hpp"
#include "domain/session_requests.hpp"
#include "domain/session_rules.hpp"
#include "domain/session_status.hpp"
#include "domain/tokens.hpp"
#include "http/json_response.hpp"
#include "http/problem.hpp"
#include "store/blocks.hpp"
#include "store/sessions.hpp"

namespace corvane::service::api {
namespace {

using boost::beast::http::status;
using boost::beast::http::verb;
using domain::SessionAction;
using domain::SessionStatus;
using domain::Verdict;

// The recent devices endpoint takes no paging, so this fixed limit is what it passes to the store.
constexpr std::int64_t recent_devices_shown = 10;

// The store calls take times as Unix milliseconds while the domain rules work with TimePoint, so
// times are converted where the two meet.
std::int64_t milliseconds_of(domain::TimePoint time) { return domain::unix_milliseconds(time); }

// A missing field is already refused by text(); this adds the parser's own error to the title. An
// empty set is not checked for here: create does that itself.
domain::PermissionSet read_permissions(const RequestBody& body) {
  auto permissions = domain::PermissionSet::parse(body.text("permissions"));
  if (!permissions) {
    throw http::Refusal(status::bad_request, "The field 'permissions': " + permissions.error());
  }
  return *permissions;
}

// It never returns, which is why the switch in session_for needs no break after calling it.
[[noreturn]] void refuse_unknown_session() {
  // Another user's session is answered like one that does not exist, so IDs reveal nothing.
  throw http::Refusal(status::not_found, "There is no such session.");
}

// The session `session_id` when `user_id` may do `action` with it; `nothing_to_do` is left for
// the caller, every other verdict is refused.
std::pair<store::SessionRow, Verdict> session_for(store::Connection& connection,
                                                  const std::string& session_id,
                                                  const std::string& user_id, SessionAction action,
                                                  domain::TimePoint now) {
  // The lookup and the verdict come from one call on the caller's connection, so inside a write
  // the decision and the change that follows belong to the same transaction.
  auto [session, verdict] = domain::access_session(connection, session_id, user_id, action, now);
  switch (verdict) {
    case Verdict::allowed:
    case Verdict::nothing_to_do:
      // The row is dereferenced without a check, so access_session has to deliver a session with
      // both of these verdicts. The verdict travels along because a caller such as finish must
      // tell the two apart.
      return {std::move(*session), verdict};
    case Verdict::hidden:
      refuse_unknown_session();
    case Verdict::not_your_part:
      throw http::Refusal(status::forbidden, "Only the owner of the computer can do this.");
    case Verdict::wrong_status:
      break;
  }
  // Only wrong_status gets here. The first wording is for change_permissions alone; every other
  // action gets the second one.
  throw http::Refusal(status::conflict, action == SessionAction::change_permissions
                                            ? "This session is not running."
                                            : "This request is no longer waiting for an answer.");
}

// What a host grants must lie within what was asked for, and the screen.
domain::PermissionSet read_grant(const RequestBody& body, const store::SessionRow& session) {
  // The stored request is parsed again from its text form. If that text cannot be read, it counts
  // as an empty request, so the grant is then held to what grantable allows for nothing asked,
  // rather than being let through.
  const auto granted = read_permissions(body);
  const auto requested =
      domain::PermissionSet::parse(session.requested).value_or(domain::PermissionSet{});
  // The grantable set must contain the grant but need not equal it, so a host may grant less than
  // was asked for.
  if (!domain::grantable(requested).contains(granted)) {
    throw http::Refusal(status::bad_request,
                        "Only what was asked for, and the screen, can be granted.");
  }
  return granted;
}

// Each of these texts serves two limits, the one per user and the one per client address.
constexpr std::string_view too_many_requests = "Too many connection requests.";
constexpr std::string_view too_many_unknown_ids =
    "Too many IDs were tried that belong to no computer.";

// The problem a refused request for a connection is answered with.
http::Problem problem_of(const domain::RequestRefused& refused, const domain::PlanRules& plans,
                         std::string_view device_public_id) {
  // The refusals a client can act on carry a code beside the sentence: account_required,
  // ad_required and wait_required. The other two have only a title.
  switch (refused.reason) {
    case domain::RequestRefusal::unknown_device:
      return {.status = status::not_found,
              .title = "No computer has the ID " + domain::spaced_public_id(device_public_id) +
                       ". Check the number and try again."};
    case domain::RequestRefusal::blocked:
      return {.status = status::forbidden,
              .title = "The owner of this computer does not accept your requests."};
    // The number comes from the plan settings, and the noun follows it: 1 gives "1 computer a
    // day", 3 gives "3 computers a day".
    case domain::RequestRefusal::account_required:
      return {.status = status::forbidden,
              .title = "Without an account you can connect to " +
                       std::to_string(plans.guest_daily_devices) +
                       (plans.guest_daily_devices == 1 ? " computer" : " computers") +
                       " a day. Create a free account to connect to more.",
              .code = "account_required"};
    case domain::RequestRefusal::ad_required:
      return {.status = status::forbidden,
              .title = "Watch a short advertisement to connect.",
              .code = "ad_required"};
    // This case leaves the switch because its answer needs the computed wait below.
    case domain::RequestRefusal::wait_required:
      break;
  }
  // One rounded value feeds the sentence, the waitSeconds field and the retry time, so the three
  // cannot disagree. The ticket ID goes to the client as waitTicketId, the same field name under
  // which create accepts it in a later request.
  const auto seconds = whole_seconds(refused.wait);
  return {.status = status::too_many_requests,
          .title = "Today's free time is used up, so each new connection starts after a wait of " +
                   std::to_string(seconds) + " seconds.",
          .code = "wait_required",
          .extensions = {{"waitTicketId", refused.wait_ticket_id}, {"waitSeconds", seconds}},
          .retry_after_seconds = seconds};
}

// Checks run from cheap to costly: the sign-in, the form of the body, the limits, and only then
// the write transaction in which the domain decides.
http::Response create(const ApiContext& context, const http::Request& request,
                      const http::PathParameters& path) {
  const auto claims = authenticate(context, request);
  const RequestBody body(request);
  // Braced initialisers are evaluated in order, so when several fields are faulty the first one
  // here is reported. The advertisement and the wait ticket may both be absent, as on a first
  // attempt.
  domain::SessionAsk asked{.device_public_id = body.text("devicePublicId"),
                           .requested = read_permissions(body),
                           .ad_impression_id = body.optional_text("adImpressionId"),
                           .wait_ticket_id = body.optional_text("waitTicketId")};
  // The form of the ID is checked ahead of the limits, so a mistyped ID with, say, eight digits is
  // refused without reaching them or the store.
  if (!domain::is_public_id(asked.device_public_id)) {
    throw http::Refusal(status::bad_request,
                        "The field 'devicePublicId' must be a device ID of nine digits.");
  }
  if (asked.requested.empty()) {
    throw http::Refusal(status::bad_request, "Ask for at least one permission.");
  }
  // One reading of the clock serves the limits and the domain rules, so they judge the request at
  // the same moment.
  const auto now = context.clock.now();
  const auto& address = path.client_address();
  // The two unknown-ID limits are passed false here and are taken from further down, once the ID
  // has proved unknown. The two request limits are passed true and have no such later step.
  within(context.limits.unknown_ids_per_viewer, claims.user_id, now, false, too_many_unknown_ids);
  within(context.limits.unknown_ids_per_address, address, now, false, too_many_unknown_ids);
  within(context.limits.requests_per_viewer, claims.user_id, now, true, too_many_requests);
  within(context.limits.requests_per_address, address, now, true, too_many_requests);

  // A refusal comes back as a value instead of being thrown, so the transaction ends normally and
  // what request_session wrote, such as a wait ticket, is not undone by the refusal.
  auto outcome = context.store.write([&](store::Connection& connection) {
    return domain::request_session(connection, context.settings.sessions,
                                   signed_in_user(claims, connection), asked, now);
  });
  if (const auto* refused = std::get_if<domain::RequestRefused>(&outcome)) {
    if (refused->reason == domain::RequestRefusal::unknown_device) {
      // Both limits are charged, so changing the address does not reset the count of the user, nor
      // a new user that of the address.
      context.limits.unknown_ids_per_viewer.take(claims.user_id, now);
      context.limits.unknown_ids_per_address.take(address, now);
    }
    throw http::Refusal(
        problem_of(*refused, context.settings.sessions.plans, asked.device_public_id));
  }
  // The refused case has thrown by now, so the variant holds a SessionCreated. The names refer
  // into outcome, and the owner's event is added to the same batch that the domain returned.
  auto& [session, started, events] = std::get<domain::SessionCreated>(outcome);
  events.add(session.owner_user_id, started ? "sessionStarted" : "sessionRequested",
             session_record(session));
  events.send(context.events);
  return http::make_json_response(status::created, session_record(session));
}

http::Response list(const ApiContext& context, const http::Request& request,
                    const http::PathParameters&) {
  const auto claims = authenticate(context, request);
  const auto paging = read_paging(request);
  // The page and the total are read in one call for the same user ID, so the total belongs to the
  // list being paged.
  const auto [sessions, total_count] = context.store.read([&](store::Connection& connection) {
    return std::pair(store::sessions::of_participant(connection, claims.user_id, paging.page_size,
                                                     paging.offset()),
                     store::sessions::count_of_participant(connection, claims.user_id));
  });
  return http::make_json_response(
      status::ok, page_record(array_of(sessions, session_record), total_count, paging.page_size));
}

// Unlike list, this takes no paging: it answers every row the store gives for this user at the
// current time.
http::Response incoming(const ApiContext& context, const http::Request& request,
                        const http::PathParameters&) {
  const auto claims = authenticate(context, request);
  const auto sessions = context.store.read([&](store::Connection& connection) {
    return store::sessions::incoming(connection, claims.user_id,
                                     milliseconds_of(context.clock.now()));
  });
  return http::make_json_response(status::ok, array_of(sessions, session_record));
}

http::Response recent_devices(const ApiContext& context, const http::Request& request,
                              const http::PathParameters&) {
  const auto claims = authenticate(context, request);
  const auto devices = context.store.read([&](store::Connection& connection) {
    return store::sessions::recent_devices(connection, claims.user_id, recent_devices_shown);
  });
  return http::make_json_response(status::ok, array_of(devices, recent_device_record));
}

http::Response read(const ApiContext& context, const http::Request& request,
                    const http::PathParameters& path) {
  const auto claims = authenticate(context, request);
  // Only the row is kept. A nothing_to_do verdict is answered like allowed, since reading changes
  // nothing.
  const auto session = context.store.read([&](store::Connection& connection) {
    return session_for(connection, path["id"], claims.user_id, SessionAction::read,
                       context.clock.now())
        .first;
  });
  return http::make_json_response(status::ok, session_record(session));
}

http::Response approve(const ApiContext& context, const http::Request& request,
                       const http::PathParameters& path) {
  const auto claims = authenticate(context, request);
  const RequestBody body(request);
  const auto now = context.clock.now();
  // The status check, the check of the grant and the activation share one transaction, so a second
  // answer to the same request cannot slip in between them.
  const auto session = context.store.write([&](store::Connection& connection) {
    const auto [pending, verdict] =
        session_for(connection, path["id"], claims.user_id, SessionAction::approve, now);
    // The grant can only be judged once the row is loaded, because it is compared with what that
    // row asked for. A refusal here leaves the session as it was.
    const auto granted = read_grant(body, pending);
    store::sessions::activate(
        connection, pending.id, granted.text(), milliseconds_of(now),
        domain::plan_end(connection, context.settings.sessions.plans, pending, now));
    // The row in pending still holds the values from before activation, so it is read again for
    // the answer to show the granted permissions and the new state.
    return *store::sessions::find(connection, pending.id);
  });
  // The viewer is sent only the session's ID; the full record goes to the approving host in the
  // response.
  context.events.send_to_user(session.viewer_user_id, "sessionApproved", {{"id", session.id}});
  return http::make_json_response(status::ok, session_record(session));
}

http::Response change_permissions(const ApiContext& context, const http::Request& request,
                                  const http::PathParameters& path) {
  const auto claims = authenticate(context, request);
  const RequestBody body(request);
  const auto session = context.store.write([&](store::Connection& connection) {
    auto [active, verdict] = session_for(connection, path["id"], claims.user_id,
                                         SessionAction::change_permissions, context.clock.now());
    // The new grant replaces the old one whole and is measured against the original request, not
    // the current grant, so a permission taken away earlier can be given back.
    store::sessions::set_granted(connection, active.id, read_grant(body, active).text());
    // This row still carries the old permissions, which does no harm because only its IDs are used
    // below.
    return active;
  });
  context.events.send_to_user(session.viewer_user_id, "permissionsChanged", {{"id", session.id}});
  return http::make_no_content_response();
}

// Runs `end` on the session in one transaction and sends the events it queued.
template <typename Ending>
http::Response finish(const ApiContext& context, const http::Request& request,
                      const http::PathParameters& path, SessionAction action, Ending end) {
  const auto claims = authenticate(context, request);
  const auto now = context.clock.now();
  const auto events = context.store.write([&](store::Connection& connection) {
    const auto [session, verdict] =
        session_for(connection, path["id"], claims.user_id, action, now);
    domain::EventBatch batch;
    // With nothing_to_do the step is skipped and the batch stays empty, yet the answer is still
    // 204, so a client may repeat the call without getting an error.
    if (verdict == Verdict::allowed) {
      end(connection, session, claims, now, batch);
    }
    return batch;
  });
  events.send(context.events);
  return http::make_no_content_response();
}

http::Response reject(const ApiContext& context, const http::Request& request,
                      const http::PathParameters& path) {
  // This verdict and the pending case of block end the session with the same status and reason.
  return finish(
      context, request, path, SessionAction::reject,
      [](store::Connection& connection, const store::SessionRow& session,
         const security::AccessClaims&, domain::TimePoint now, domain::EventBatch& events) {
        domain::end_session(connection, session, SessionStatus::rejected,
                            domain::end_reasons::rejected_by_owner, now, events);
      });
}

http::Response end(const ApiContext& context, const http::Request& request,
                   const http::PathParameters& path) {
  const auto reason = http::query_parameter(request.target(), "reason");
  // The reason is checked before finish authenticates, so a wrong one is answered with 400 whoever
  // is calling.
  if (reason && *reason != domain::end_reasons::connection_failed) {
    throw http::Refusal(status::bad_request,
                        "The only reason a client can give is connection_failed.");
  }
  // Capturing reason by reference is fine because finish runs the step before it returns.
  return finish(context, request, path, SessionAction::end,
                [&reason](store::Connection& connection, const store::SessionRow& session,
                          const security::AccessClaims& claims, domain::TimePoint now,
                          domain::EventBatch& events) {
                  const bool by_owner = claims.user_id == session.owner_user_id;
                  // A given reason wins over who is calling: an owner who sends connection_failed
                  // is recorded as that, not as ended_by_owner. Without a reason, the owner gets
                  // ended_by_owner and anyone else ended_by_viewer.
                  domain::end_session(connection, session, SessionStatus::ended,
                                      reason     ? domain::end_reasons::connection_failed
                                      : by_owner ? domain::end_reasons::ended_by_owner
                                                 : domain::end_reasons::ended_by_viewer,
                                      now, events);
                });
}

http::Response block(const ApiContext& context, const http::Request& request,
                     const http::PathParameters& path) {
  return finish(
      context, request, path, SessionAction::block,
      [](store::Connection& connection, const store::SessionRow& session,
         const security::AccessClaims&, domain::TimePoint now, domain::EventBatch& events) {
        // This happens when someone connects to their own computer. It must come before the
        // insert, so that no block of a user against themselves is stored.
        if (session.viewer_user_id == session.owner_user_id) {
          throw http::Refusal(status::bad_request, "You cannot block yourself.");
        }
        // The block names the two users and not the computer, and is written in the same
        // transaction that ends the session.
        store::blocks::insert(connection, domain::new_identifier(), session.owner_user_id,
                              session.viewer_user_id, milliseconds_of(now));
        // A request still waiting is refused; a running session ends.
        const bool pending = domain::current_status(session, now) == SessionStatus::pending;
        // The status is worked out for this moment by current_status, not taken straight from the
        // row. The owner of a pending request thus leaves the same trace as with reject, and
        // otherwise the same as with end.
        domain::end_session(
            connection, session, pending ? SessionStatus::rejected : SessionStatus::ended,
            pending ? domain::end_reasons::rejected_by_owner : domain::end_reasons::ended_by_owner,
            now, events);
      });
}

}  // namespace

// The fixed paths incoming and recent-devices also fit the shape of {id} and are registered ahead
// of it. The {id} part reaches the handlers as path["id"].
void add_sessions_routes(http::Router& router, const ApiContext& context) {
  add_endpoint(router, context, verb::post, "/api/v1/sessions", create);
  add_endpoint(router, context, verb::get, "/api/v1/sessions", list);
  add_endpoint(router, context, verb::get, "/api/v1/sessions/incoming", incoming);
  add_endpoint(router, context, verb::get, "/api/v1/sessions/recent-devices", recent_devices);
  add_endpoint(router, context, verb::get, "/api/v1/sessions/{id}", read);
  add_endpoint(router, context, verb::post, "/api/v1/sessions/{id}/approve", approve);
  add_endpoint(router, context, verb::post, "/api/v1/sessions/{id}/reject", reject);
  add_endpoint(router, context, verb::post, "/api/v1/sessions/{id}/end", end);
  add_endpoint(router, context, verb::put, "/api/v1/sessions/{id}/permissions", change_permissions);
  add_endpoint(router, context, verb::post, "/api/v1/sessions/{id}/block", block);
}

}  // namespace corvane::service::api
