/*
 * Checks a signalling message and passes it on to the users of its session. The type and size are
 * tested before the store is read, then access_session gives the verdict, and an allowed message
 * goes out through the event sink. The payload is forwarded as text and is not parsed here.
 */
#include "domain/signal_relay.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "domain/session_status.hpp"

namespace corvane::service::domain {
namespace {

constexpr std::array<std::string_view, 4> signal_types{"ready", "offer", "answer", "candidate"};
constexpr std::size_t largest_payload = 64 * 1024;

}  // namespace

SignalRelay::SignalRelay(store::Store& store, const Clock& clock, EventSink& events)
    : store_(store), clock_(clock), events_(events) {}

std::expected<void, std::string> SignalRelay::relay(const std::string& user_id,
                                                    const std::string& session_id,
                                                    const std::string& type,
                                                    const std::string& payload) {
  if (std::ranges::find(signal_types, type) == signal_types.end()) {
    return std::unexpected("The message type must be ready, offer, answer or candidate.");
  }
  // The size counts bytes: 65,536 are accepted, 65,537 are refused.
  if (payload.size() > largest_payload) {
    return std::unexpected("The payload is larger than 64 KiB.");
  }
  const auto access = store_.read([&](store::Connection& connection) {
    return access_session(connection, session_id, user_id, SessionAction::signal, clock_.now());
  });
  // The verdict is hidden both for a missing session and for a stranger, so the two get the same
  // text. This test must precede the next one, whose text would tell a stranger that the session
  // exists.
  if (access.verdict == Verdict::hidden) {
    return std::unexpected("There is no such session.");
  }
  if (access.verdict != Verdict::allowed) {
    return std::unexpected("The session is not active.");
  }
  // The row is present here, because an absent one carries the verdict hidden and has already
  // returned.
  const auto& session = *access.session;
  const nlohmann::json message{{"sessionId", session_id}, {"type", type}, {"payload", payload}};
  events_.send_to_user(session.owner_user_id, "signal", message);
  // The sender receives the message too. When owner and viewer are the same user, this test keeps
  // it from being sent to them twice.
  if (session.viewer_user_id != session.owner_user_id) {
    events_.send_to_user(session.viewer_user_id, "signal", message);
  }
  return {};
}

}  // namespace corvane::service::domain
