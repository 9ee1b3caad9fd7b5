#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::service::domain {

// Where a session stands. Pending and active sessions are open; the others have ended.
enum class SessionStatus { pending, active, rejected, expired, ended };

// The text clients read ("Pending", "Active", "Rejected", "Expired", "Ended").
std::string_view status_text(SessionStatus status);
std::optional<SessionStatus> parse_status(std::string_view text);
bool is_open(SessionStatus status);

// How a user stands to a session: the owner of its device, its viewer, or neither. A user who
// views a device of their own is its owner.
enum class Party { owner, viewer, stranger };

Party party_of(std::string_view user_id, std::string_view owner_user_id,
               std::string_view viewer_user_id);

// What a user asks to do with a session.
enum class SessionAction { read, approve, reject, change_permissions, end, block, signal };

// The answer to such a wish: go ahead; nothing to do (the session has already ended); the
// session is not shown to this user at all; only the other party may; or not in this status.
enum class Verdict { allowed, nothing_to_do, hidden, not_your_part, wrong_status };

Verdict judge(SessionAction action, Party party, SessionStatus status);

}  // namespace corvane::service::domain
