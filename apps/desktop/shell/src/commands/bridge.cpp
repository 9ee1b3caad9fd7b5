#include "commands/bridge.hpp"

#include <optional>
#include <utility>

#include "commands/bridge_key.hpp"
#include "commands/page_id.hpp"

namespace corvane::commands {
namespace {

using nlohmann::json;

/// The id of a request that carries `key`, or nothing when the request is not ours.
std::optional<std::uint64_t> our_request_id(const json& request, std::string_view key) {
  if (!request.is_object()) return std::nullopt;
  const auto offered = request.find("key");
  if (offered == request.end() || !offered->is_string() ||
      !same_key(offered->get_ref<const std::string&>(), key)) {
    return std::nullopt;
  }
  const auto id = request.find("id");
  if (id == request.end()) return std::nullopt;
  return read_page_id(*id);
}

/// An answer to the request `id`: {"id", "ok": true, "value"} or {"id", "ok": false, "error"}.
/// Built field by field: an initializer list would copy every member once more.
json answer(std::uint64_t id, std::expected<json, json> outcome) {
  json message(json::value_t::object);
  message["id"] = id;
  message["ok"] = outcome.has_value();
  if (outcome) {
    message["value"] = std::move(*outcome);
  } else {
    message["error"] = std::move(outcome.error());
  }
  return message;
}

}  // namespace

Bridge::Bridge(std::string key, CommandSurface& surface, std::string window_label,
               PostToPage post_to_page)
    : key_(std::move(key)),
      surface_(surface),
      window_label_(std::move(window_label)),
      post_to_page_(std::move(post_to_page)) {}

void Bridge::on_message(std::string_view text) {
  const auto request = json::parse(text, nullptr, /*allow_exceptions=*/false);
  const auto id = our_request_id(request, key_);
  if (!id) return;
  const auto command = request.find("cmd");
  if (command == request.end() || !command->is_string()) {
    // Our page sent it, so it waits for an answer.
    post(answer(*id, std::unexpected("a request needs a command name")));
    return;
  }
  static const json kNoArguments;
  const auto args = request.find("args");
  // Referred to, not copied: an event arrives with every mouse move.
  const json& arguments = args == request.end() ? kNoArguments : *args;
  post(
      answer(*id, surface_.call(window_label_, command->get_ref<const std::string&>(), arguments)));
}

void Bridge::emit(std::uint64_t channel, const json& payload) {
  post({{"channel", channel}, {"payload", payload}});
}

void Bridge::post(const json& message) {
  // Texts from the system (error messages) need not be valid UTF-8; they must not stop an answer.
  post_to_page_(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

}  // namespace corvane::commands
