/*
 * Derives a session's status from its stored row and the given time, and judges a user's wish by
 * that result instead of the stored text. access_session loads the row, works out party and status
 * from it and hands both to judge.
 */
#include "domain/session_status.hpp"

namespace corvane::service::domain {

SessionStatus current_status(const store::SessionRow& session, TimePoint now) {
  const auto at = unix_milliseconds(now);
  // Text that parse_status does not know counts as ended, so such a row is never taken for an open
  // session.
  const auto status = parse_status(session.status).value_or(SessionStatus::ended);
  // The deadline itself counts as passed: with expires_at 1000 the session is pending at 999 and
  // expired at 1000.
  if (status == SessionStatus::pending && session.expires_at && *session.expires_at <= at) {
    return SessionStatus::expired;
  }
  if (status == SessionStatus::active && session.must_end_at && *session.must_end_at <= at) {
    return SessionStatus::ended;
  }
  return status;
}

SessionAccess access_session(store::Connection& connection, std::string_view session_id,
                             std::string_view user_id, SessionAction action, TimePoint now) {
  auto session = store::sessions::find(connection, session_id);
  if (!session) {
    return {};
  }
  const auto verdict =
      judge(action, party_of(user_id, session->owner_user_id, session->viewer_user_id),
            current_status(*session, now));
  return {std::move(session), verdict};
}

}  // namespace corvane::service::domain
