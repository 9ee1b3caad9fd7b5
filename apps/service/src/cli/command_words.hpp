#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "cli/invocation.hpp"

namespace corvane::service::cli {

// A word that, first on the command line, names one of the operator's commands.
struct CommandWord {
  std::string_view word;
  Command command;
  // The operands the command takes, as the help shows them; those in brackets may be left out.
  std::string_view operands;
};

// Every command word, in the order the help lists them.
std::span<const CommandWord> command_words();

// The command word `word`, or null.
const CommandWord* find_command_word(std::string_view word);

// Whether the command takes `count` operands, as its operands' synopsis allows.
bool takes_operand_count(const CommandWord& command, std::size_t count);

}  // namespace corvane::service::cli
