#include "cli/usage.hpp"

#include <algorithm>
#include <ranges>
#include <string>
#include <vector>

#include "cli/command_words.hpp"
#include "cli/flag_table.hpp"

namespace corvane::service::cli {
namespace {

constexpr std::size_t line_width = 100;
constexpr std::string_view program = "corvane-service";

constexpr std::string_view introduction =
    "Runs the local Corvane service, or changes its database (--database FILE). An enrolment "
    "lets the account EMAIL connect to the device DEVICE-ID without asking its owner, with "
    "PERMISSIONS granted (a list such as \"ScreenView, Mouse, Keyboard\", within what each "
    "request asks for). Guests see advertisements as a banner and as a break of SECONDS before "
    "each connection. Staff accounts may read every support conversation; a reply from the "
    "command line is signed \"Support team\".";

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  for (const auto letters : std::views::split(text, ' ')) {
    words.emplace_back(letters.begin(), letters.end());
  }
  return words;
}

// Appends `words` and a line break to `out`, whose last line already holds `column` characters,
// breaking the line between words so that none is wider than line_width; the lines it goes on
// to start at `column` too.
void append_wrapped(std::string& out, const std::vector<std::string_view>& words,
                    std::size_t column) {
  auto position = column;
  for (const auto word : words) {
    if (position > column && position + 1 + word.size() > line_width) {
      out += '\n';
      out.append(column, ' ');
      position = column;
    }
    if (position > column) {
      out += ' ';
      ++position;
    }
    out += word;
    position += word.size();
  }
  out += '\n';
}

std::string synopsis(const Flag& flag) {
  return flag.takes_value() ? std::string(flag.name) + " " + std::string(flag.placeholder)
                            : std::string(flag.name);
}

// The numbers the flag accepts and its default, in parentheses, or nothing when it has neither.
std::string range_and_default(const Flag& flag, const Settings& defaults) {
  std::string text;
  if (flag.range) {
    text = std::to_string(flag.range->lowest) + " to " + std::to_string(flag.range->highest);
  }
  if (flag.default_value != nullptr) {
    text += (text.empty() ? "default " : ", default ") + flag.default_value(defaults);
  }
  return text.empty() ? text : "(" + text + ")";
}

std::string write_usage() {
  std::string out = "Usage: " + std::string(program) + " [OPTION]...\n";
  for (const auto& command : command_words()) {
    out += "       " + std::string(program) + " " + std::string(command.word);
    if (!command.operands.empty()) {
      out += " " + std::string(command.operands);
    }
    out += " [OPTION]...\n";
  }
  out += '\n';
  append_wrapped(out, words_of(introduction), 0);
  out += '\n';

  const auto flags = flag_table();
  const auto widest =
      std::ranges::max(flags, {}, [](const Flag& flag) { return synopsis(flag).size(); });
  const auto column = 2 + synopsis(widest).size() + 2;
  const Settings defaults;
  for (const auto& flag : flags) {
    auto head = "  " + synopsis(flag);
    head.resize(column, ' ');
    out += head;
    // The range and the default stay together on one line, as one word.
    auto description = words_of(flag.help);
    const auto notes = range_and_default(flag, defaults);
    if (!notes.empty()) {
      description.push_back(notes);
    }
    append_wrapped(out, description, column);
  }
  return out;
}

}  // namespace

std::string_view usage() {
  static const std::string text = write_usage();
  return text;
}

}  // namespace corvane::service::cli
