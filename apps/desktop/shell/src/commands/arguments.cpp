/*
 * Reads typed values out of the JSON record of one command call. A record first passes through
 * `of`, which settles that it is an object; the readers then look up a key, check its type and
 * copy the value out. Failures come back as texts built in one place, so they all name the command
 * and the argument.
 */
#include "commands/arguments.hpp"

#include <algorithm>

#include "commands/page_id.hpp"

namespace corvane::commands {

using nlohmann::json;

std::expected<Arguments, std::string> Arguments::of(std::string_view command, const json& record) {
  // The page may leave the record out, which reaches us as null.
  static const json kNoArguments = json::object();
  if (record.is_null()) return Arguments(command, kNoArguments);
  if (!record.is_object()) {
    return std::unexpected("command " + std::string(command) + ": arguments must be an object");
  }
  return Arguments(command, record);
}

Arguments::Arguments(std::string_view command, const json& record)
    : command_(command), record_(record) {}

std::expected<bool, std::string> Arguments::boolean(std::string_view name) const {
  const auto value = required(name);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_boolean()) return std::unexpected(refusal(name, "must be a boolean"));
  return (*value)->get<bool>();
}

std::expected<std::string, std::string> Arguments::string(std::string_view name) const {
  const auto value = required(name);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return std::unexpected(refusal(name, "must be a string"));
  return (*value)->get<std::string>();
}

// Skips `required` because an absent key is no error here; absent and null both give an empty
// optional, while "" stays a string.
std::expected<std::optional<std::string>, std::string> Arguments::optional_string(
    std::string_view name) const {
  const auto found = record_.find(name);
  if (found == record_.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) return std::unexpected(refusal(name, "must be a string or null"));
  return found->get<std::string>();
}

std::expected<std::vector<std::string>, std::string> Arguments::strings(
    std::string_view name) const {
  const auto value = required(name);
  if (!value) return std::unexpected(value.error());
  const auto is_string = [](const json& item) { return item.is_string(); };
  // An empty array passes, as there is no item to fail the check.
  if (!(*value)->is_array() || !std::ranges::all_of(**value, is_string)) {
    return std::unexpected(refusal(name, "must be an array of strings"));
  }
  return (*value)->get<std::vector<std::string>>();
}

std::expected<input::InputEvent, std::string> Arguments::input_event(std::string_view name) const {
  const auto value = required(name);
  if (!value) return std::unexpected(value.error());
  auto event = input::parse_input_event(**value);
  if (!event)
    return std::unexpected(refusal(name, "must be an input event (" + event.error() + ")"));
  return std::move(*event);
}

// {"channel": 7} gives 7. A value that is no object, lacks the key or holds an id that
// read_page_id refuses gets the same refusal.
std::expected<std::uint64_t, std::string> Arguments::channel(std::string_view name) const {
  const auto value = required(name);
  if (!value) return std::unexpected(value.error());
  if ((*value)->is_object()) {
    if (const auto id = (*value)->find("channel"); id != (*value)->end()) {
      if (const auto channel = read_page_id(*id)) return *channel;
    }
  }
  return std::unexpected(refusal(name, "must be a channel"));
}

// Points into the record instead of copying. A key that is present with null counts as found, so
// the caller's type check refuses it, not "is missing".
std::expected<const json*, std::string> Arguments::required(std::string_view name) const {
  const auto found = record_.find(name);
  if (found == record_.end()) return std::unexpected(refusal(name, "is missing"));
  return &*found;
}

// For example: command grant_input: argument `mouse` must be a boolean.
std::string Arguments::refusal(std::string_view name, std::string_view problem) const {
  return "command " + std::string(command_) + ": argument `" + std::string(name) + "` " +
         std::string(problem);
}

}  // namespace corvane::commands
