/*
 * Decides what a user may do with a session from plain values alone: the action, the user's party
 * and the session's status. party_of turns user ids into a party, and judge weighs that party and
 * the status against the action to give a verdict. A single table pairs statuses with their texts
 * and serves the conversion in both directions.
 */
#include "domain/session_rules.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace corvane::service::domain {
namespace {

// status_text dereferences its search result without testing for the end, so every enumerator
// needs a row here.
constexpr std::array<std::pair<SessionStatus, std::string_view>, 5> status_texts{{
    {SessionStatus::pending, "Pending"},
    {SessionStatus::active, "Active"},
    {SessionStatus::rejected, "Rejected"},
    {SessionStatus::expired, "Expired"},
    {SessionStatus::ended, "Ended"},
}};

bool owner_only(SessionAction action) {
  return action == SessionAction::approve || action == SessionAction::reject ||
         action == SessionAction::change_permissions || action == SessionAction::block;
}

}  // namespace

std::string_view status_text(SessionStatus status) {
  return std::ranges::find(status_texts, status, &std::pair<SessionStatus, std::string_view>::first)
      ->second;
}

std::optional<SessionStatus> parse_status(std::string_view text) {
  const auto found =
      std::ranges::find(status_texts, text, &std::pair<SessionStatus, std::string_view>::second);
  if (found == status_texts.end()) {
    return std::nullopt;
  }
  return found->first;
}

bool is_open(SessionStatus status) {
  return status == SessionStatus::pending || status == SessionStatus::active;
}

Party party_of(std::string_view user_id, std::string_view owner_user_id,
               std::string_view viewer_user_id) {
  // Tested before the viewer, so someone viewing their own device keeps the owner's rights, such
  // as approving the request.
  if (user_id == owner_user_id) {
    return Party::owner;
  }
  return user_id == viewer_user_id ? Party::viewer : Party::stranger;
}

Verdict judge(SessionAction action, Party party, SessionStatus status) {
  // Comes first so that a stranger gets the same answer whatever the action or status.
  if (party == Party::stranger) {
    return Verdict::hidden;
  }
  // Party outranks status: a viewer who tries to approve an ended session gets not_your_part, not
  // wrong_status.
  if (owner_only(action) && party != Party::owner) {
    return Verdict::not_your_part;
  }
  switch (action) {
    case SessionAction::read:
    case SessionAction::block:
      return Verdict::allowed;
    case SessionAction::approve:
    case SessionAction::reject:
      return status == SessionStatus::pending ? Verdict::allowed : Verdict::wrong_status;
    case SessionAction::change_permissions:
    case SessionAction::signal:
      return status == SessionStatus::active ? Verdict::allowed : Verdict::wrong_status;
    case SessionAction::end:
      // Ending a closed session has its own verdict, so a caller can tell a repeated end from an
      // action that came at the wrong time.
      return is_open(status) ? Verdict::allowed : Verdict::nothing_to_do;
  }
  return Verdict::hidden;
}

}  // namespace corvane::service::domain
