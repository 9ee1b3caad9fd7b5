#pragma once

#include <optional>
#include <string_view>

#include "domain/clock.hpp"
#include "domain/session_rules.hpp"
#include "store/connection.hpp"
#include "store/sessions.hpp"

namespace corvane::service::domain {

// The status that holds at `now`: a deadline that has passed counts even before the
// once-a-second pass has written its ending.
SessionStatus current_status(const store::SessionRow& session, TimePoint now);

// A session looked up for a user who wants to do something with it, and the verdict on that
// wish at `now`; the session is absent (and the verdict `hidden`) when no such session exists.
struct SessionAccess {
  std::optional<store::SessionRow> session;
  Verdict verdict = Verdict::hidden;
};

// Reads the session `session_id` in the caller's transaction and judges `action` by `user_id`
// on it by its current status.
SessionAccess access_session(store::Connection& connection, std::string_view session_id,
                             std::string_view user_id, SessionAction action, TimePoint now);

}  // namespace corvane::service::domain
