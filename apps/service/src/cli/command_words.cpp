/*
 * Holds the fixed table of operator commands and answers lookups from it. The synopsis text shown
 * in the help is also the rule for operand counts, so changing it changes what the parser accepts.
 */
#include "cli/command_words.hpp"

#include <algorithm>
#include <array>
#include <ranges>

namespace corvane::service::cli {
namespace {

constexpr std::array words{
    CommandWord{"enrol", Command::enrol, "DEVICE-ID EMAIL PERMISSIONS"},
    CommandWord{"unenrol", Command::unenrol, "DEVICE-ID EMAIL"},
    CommandWord{"enrolments", Command::list_enrolments, ""},
    CommandWord{"advertise", Command::advertise, "TITLE BODY SECONDS [LINK-URL [IMAGE-URL]]"},
    CommandWord{"advertisements", Command::list_advertisements, ""},
    CommandWord{"unadvertise", Command::unadvertise, "ADVERTISEMENT-ID"},
    CommandWord{"staff", Command::add_staff, "EMAIL"},
    CommandWord{"unstaff", Command::remove_staff, "EMAIL"},
    CommandWord{"tickets", Command::list_tickets, ""},
    CommandWord{"ticket", Command::show_ticket, "TICKET-ID"},
    CommandWord{"reply", Command::reply_to_ticket, "TICKET-ID TEXT"},
    CommandWord{"close-ticket", Command::close_ticket, "TICKET-ID"},
    CommandWord{"abuse-reports", Command::list_abuse_reports, ""},
};

}  // namespace

std::span<const CommandWord> command_words() { return words; }

const CommandWord* find_command_word(std::string_view word) {
  const auto found = std::ranges::find(words, word, &CommandWord::word);
  return found == words.end() ? nullptr : &*found;
}

bool takes_operand_count(const CommandWord& command, std::size_t count) {
  // Each word of the synopsis is one operand; one that opens or sits within brackets is optional.
  std::size_t required = 0;
  // For "TITLE BODY SECONDS [LINK-URL [IMAGE-URL]]" the depth is 0 at three words, 1 at the fourth
  // and 2 at the fifth, so 3 to 5 operands pass. An empty synopsis splits into no words, and only
  // a count of 0 passes.
  std::size_t allowed = 0;
  int depth = 0;
  for (const auto operand : std::views::split(command.operands, ' ')) {
    depth += static_cast<int>(std::ranges::count(operand, '['));
    ++allowed;
    if (depth == 0) {
      ++required;
    }
    // Closing brackets count only after the word is judged, so "[LINK]" is still optional.
    depth -= static_cast<int>(std::ranges::count(operand, ']'));
  }
  return count >= required && count <= allowed;
}

}  // namespace corvane::service::cli
