#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/input_event.hpp"

namespace corvane::commands {

/// The argument record of one command call. Each read refuses a missing or mistyped argument with
/// a text naming the argument and the command; keys nobody reads are ignored.
class Arguments {
 public:
  /// Takes the record of `command`; null counts as no arguments, anything but an object is refused.
  /// Both views must outlive the result.
  static std::expected<Arguments, std::string> of(std::string_view command,
                                                  const nlohmann::json& record);

  /// A required boolean.
  std::expected<bool, std::string> boolean(std::string_view name) const;
  /// A required string.
  std::expected<std::string, std::string> string(std::string_view name) const;
  /// A string, or nothing when the argument is null or absent.
  std::expected<std::optional<std::string>, std::string> optional_string(
      std::string_view name) const;
  /// A required array of strings.
  std::expected<std::vector<std::string>, std::string> strings(std::string_view name) const;
  /// A required input event record.
  std::expected<input::InputEvent, std::string> input_event(std::string_view name) const;
  /// A required page channel, which the page writes as {"channel": id}; the id.
  std::expected<std::uint64_t, std::string> channel(std::string_view name) const;

 private:
  Arguments(std::string_view command, const nlohmann::json& record);

  std::expected<const nlohmann::json*, std::string> required(std::string_view name) const;
  std::string refusal(std::string_view name, std::string_view problem) const;

  std::string_view command_;
  const nlohmann::json& record_;
};

}  // namespace corvane::commands
