/*
 * Closes sessions in the store and collects the events that tell their users. `end_session` does
 * this for one session and the other functions loop over it. The first two leave sending the batch
 * to their caller, whereas `end_overdue_sessions` opens its own transaction and sends afterwards.
 */
#include "domain/session_endings.hpp"

namespace corvane::service::domain {

bool end_session(store::Connection& connection, const store::SessionRow& session,
                 SessionStatus status, std::string_view reason, TimePoint now, EventBatch& events) {
  // The store's answer decides whether anyone is told, so a session that was listed but has ended
  // meanwhile produces no second event.
  if (!store::sessions::finish(connection, session.id, status_text(status), reason,
                               unix_milliseconds(now))) {
    return false;
  }
  const nlohmann::json ended{{"id", session.id}, {"reason", reason}};
  events.add(session.owner_user_id, "sessionEnded", ended);
  // Someone connected to their own computer is both owner and viewer, and would otherwise get the
  // event twice.
  if (session.viewer_user_id != session.owner_user_id) {
    events.add(session.viewer_user_id, "sessionEnded", ended);
  }
  return true;
}

void end_sessions_of_device(store::Connection& connection, std::string_view device_public_id,
                            std::string_view reason, TimePoint now, EventBatch& events) {
  for (const auto& session : store::sessions::open_of_device(connection, device_public_id)) {
    end_session(connection, session, SessionStatus::ended, reason, now, events);
  }
}

void end_overdue_sessions(store::Store& store, TimePoint now, EventSink& sink) {
  const auto at = unix_milliseconds(now);
  // Mostly nothing is due: looking first keeps the once-a-second pass off the write lock.
  const bool anything_due = store.read([at](store::Connection& connection) {
    return !store::sessions::expired_requests(connection, at).empty() ||
           !store::sessions::overrun_sessions(connection, at).empty();
  });
  if (!anything_due) {
    return;
  }
  const auto events = store.write([now, at](store::Connection& connection) {
    EventBatch batch;
    // Both lists are read afresh here, because sessions may have been answered or ended between
    // the read and this write.
    for (const auto& session : store::sessions::expired_requests(connection, at)) {
      end_session(connection, session, SessionStatus::expired, end_reasons::request_timeout, now,
                  batch);
    }
    for (const auto& session : store::sessions::overrun_sessions(connection, at)) {
      end_session(connection, session, SessionStatus::ended, end_reasons::usage_limit_reached, now,
                  batch);
    }
    return batch;
  });
  // Reached only when `write` has returned; if it throws, no client is told.
  events.send(sink);
}

}  // namespace corvane::service::domain
