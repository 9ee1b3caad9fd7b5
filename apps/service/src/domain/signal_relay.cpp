#include "domain/signal_relay.hpp"

#include <algorithm>
#include <array>
#include <boost/algorithm/string/predicate.hpp>

#include "domain/session_rules.hpp"
#include "store/sessions.hpp"

namespace corvane::service::domain {
namespace {

constexpr std::array<std::string_view, 4> signal_types{"ready", "offer", "answer", "candidate"};
constexpr std::size_t largest_payload = 64 * 1024;

}  // namespace

SignalRelay::SignalRelay(store::Store& store, EventSink& events) : store_(store), events_(events) {}

std::expected<nlohmann::json, std::string> SignalRelay::invoke(const std::string& user_id,
                                                               std::string_view target,
                                                               const nlohmann::json& arguments) {
  // Hub method names are matched without regard to case, as clients of the protocol expect.
  if (boost::algorithm::iequals(target, "Signal")) {
    return signal(user_id, arguments);
  }
  return std::unexpected("Unknown hub method '" + std::string(target) + "'");
}

std::expected<nlohmann::json, std::string> SignalRelay::signal(const std::string& user_id,
                                                               const nlohmann::json& arguments) {
  if (!arguments.is_array() || arguments.size() != 3 ||
      !std::ranges::all_of(arguments, &nlohmann::json::is_string)) {
    return std::unexpected(
        "Signal takes three texts: the session ID, the message type and the payload.");
  }
  const auto& session_id = arguments[0].get_ref<const std::string&>();
  const auto& type = arguments[1].get_ref<const std::string&>();
  const auto& payload = arguments[2].get_ref<const std::string&>();
  if (std::ranges::find(signal_types, type) == signal_types.end()) {
    return std::unexpected("The message type must be ready, offer, answer or candidate.");
  }
  if (payload.size() > largest_payload) {
    return std::unexpected("The payload is larger than 64 KiB.");
  }
  const auto session = store_.read([&session_id](store::Connection& connection) {
    return store::sessions::find(connection, session_id);
  });
  const auto status = session ? parse_status(session->status) : std::nullopt;
  const auto verdict =
      session && status
          ? judge(SessionAction::signal,
                  party_of(user_id, session->owner_user_id, session->viewer_user_id), *status)
          : Verdict::hidden;
  if (verdict == Verdict::hidden) {
    return std::unexpected("There is no such session.");
  }
  if (verdict != Verdict::allowed) {
    return std::unexpected("The session is not active.");
  }
  const nlohmann::json message{{"sessionId", session_id}, {"type", type}, {"payload", payload}};
  events_.send_to_user(session->owner_user_id, "signal", message);
  if (session->viewer_user_id != session->owner_user_id) {
    events_.send_to_user(session->viewer_user_id, "signal", message);
  }
  return nullptr;
}

}  // namespace corvane::service::domain
