#pragma once

#include <string_view>

#include "domain/clock.hpp"
#include "domain/event_batch.hpp"
#include "domain/event_sink.hpp"
#include "domain/session_rules.hpp"
#include "store/sessions.hpp"
#include "store/store.hpp"

namespace corvane::service::domain {

// Why sessions end, as clients read them.
namespace end_reasons {
inline constexpr std::string_view rejected_by_owner = "rejected_by_owner";
inline constexpr std::string_view request_timeout = "request_timeout";
inline constexpr std::string_view connection_failed = "connection_failed";
inline constexpr std::string_view ended_by_owner = "ended_by_owner";
inline constexpr std::string_view ended_by_viewer = "ended_by_viewer";
inline constexpr std::string_view usage_limit_reached = "usage_limit_reached";
inline constexpr std::string_view device_removed = "device_removed";
inline constexpr std::string_view superseded = "superseded";
}  // namespace end_reasons

// Ends an open session with `status` and `reason` and queues `sessionEnded` for both of its
// users; false, and nothing queued, when it had already ended.
bool end_session(store::Connection& connection, const store::SessionRow& session,
                 SessionStatus status, std::string_view reason, TimePoint now, EventBatch& events);

// Ends the pending and active sessions of a device.
void end_sessions_of_device(store::Connection& connection, std::string_view device_public_id,
                            std::string_view reason, TimePoint now, EventBatch& events);

// Ends every request whose time to be answered has run out (`request_timeout`) and every session
// past its plan's end (`usage_limit_reached`). Deadlines live in the store alone, so after a
// restart the first pass ends what came due meanwhile, and nothing is ended twice.
void end_overdue_sessions(store::Store& store, TimePoint now, EventSink& sink);

}  // namespace corvane::service::domain
