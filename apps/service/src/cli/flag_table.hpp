#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/flag_values.hpp"
#include "cli/invocation.hpp"

namespace corvane::service::cli {

// One flag of the command line: all that the parser and the help know of it.
struct Flag {
  std::string_view name;
  // What the help calls the value, such as FILE; empty for a flag that takes none.
  std::string_view placeholder{};
  // What the flag does; the help adds the range and the default.
  std::string_view help;
  // The numbers a number flag accepts.
  std::optional<NumberRange> range{};
  // The value the flag stands at when it is not given, as the flag would take it, read from
  // `defaults`; null when the settings hold nothing until the flag is given.
  std::string (*default_value)(const Settings& defaults) = nullptr;
  // Puts the flag's value (empty for a flag that takes none) into `invocation`.
  void (*apply)(const Flag& flag, Invocation& invocation, std::string_view value);

  bool takes_value() const { return !placeholder.empty(); }
  // The value of a number flag, refused outside its range.
  unsigned number(std::string_view value) const { return read_number(name, value, *range); }
};

// Every flag, in the order the help lists them.
std::span<const Flag> flag_table();

// The flag called `name`, or null.
const Flag* find_flag(std::string_view name);

}  // namespace corvane::service::cli
