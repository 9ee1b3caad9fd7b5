/*
 * Answers calls of the session hub by checking the method name and the shape of the arguments,
 * then handing them to the relay, whose refusal text goes back to the caller unchanged.
 */
#include "hub/session_hub_methods.hpp"

#include <algorithm>
#include <boost/algorithm/string/predicate.hpp>

namespace corvane::service::hub {

SessionHubMethods::SessionHubMethods(domain::SignalRelay& relay) : relay_(relay) {}

std::expected<nlohmann::json, std::string> SessionHubMethods::invoke(
    const std::string& user_id, std::string_view target, const nlohmann::json& arguments) {
  // Hub method names are matched without regard to case, as clients of the protocol expect.
  if (!boost::algorithm::iequals(target, "Signal")) {
    return std::unexpected("Unknown hub method '" + std::string(target) + "'");
  }
  // The size is checked before any indexing and the types before get_ref, which throws on a JSON
  // value that is not a string.
  if (!arguments.is_array() || arguments.size() != 3 ||
      !std::ranges::all_of(arguments, &nlohmann::json::is_string)) {
    return std::unexpected(
        "Signal takes three texts: the session ID, the message type and the payload.");
  }
  auto relayed = relay_.relay(user_id, arguments[0].get_ref<const std::string&>(),
                              arguments[1].get_ref<const std::string&>(),
                              arguments[2].get_ref<const std::string&>());
  if (!relayed) {
    return std::unexpected(std::move(relayed.error()));
  }
  // Converts to JSON null: success without a value.
  return nullptr;
}

}  // namespace corvane::service::hub
