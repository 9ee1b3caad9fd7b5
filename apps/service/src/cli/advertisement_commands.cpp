#include "cli/advertisement_commands.hpp"

#include <charconv>

#include "cli/command_refusal.hpp"
#include "cli/terminal_text.hpp"
#include "domain/advertisement_rules.hpp"
#include "store/advertisements.hpp"

namespace corvane::service::cli {
namespace {

// SECONDS as a whole number; anything else counts as none, which the rules refuse.
std::optional<std::int64_t> whole_number(std::string_view text) {
  std::int64_t number = 0;
  const auto* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  // from_chars stops at the first character it cannot use, so "12s" parses as 12 but leaves `stop`
  // before the end and is refused. A leading space or plus sign and a number too large for 64 bits
  // give none as well; "-5" is a whole number and is left to the rules.
  if (text.empty() || error != std::errc{} || stop != end) {
    return std::nullopt;
  }
  return number;
}

// The operand at `index`, or none when it was not given.
std::optional<std::string> optional_operand(const Invocation& invocation, std::size_t index) {
  return index < invocation.operands.size() ? std::optional(invocation.operands[index])
                                            : std::nullopt;
}

// Expects at least three operands, as the first three are read without a check; the link and the
// image may be left out.
void advertise(store::Store& store, const Invocation& invocation, std::ostream& out) {
  const auto& operands = invocation.operands;
  const auto added = domain::add_advertisement(store,
                                               {.title = operands[0],
                                                .body = operands[1],
                                                .seconds = whole_number(operands[2]),
                                                .link_url = optional_operand(invocation, 3),
                                                .image_url = optional_operand(invocation, 4)},
                                               domain::SystemClock{}.now());
  if (!added) {
    throw CommandRefusal(added.error());
  }
  // Prints the bare ID alone on its line, the same ID that unadvertise takes.
  out << added->id << '\n';
}

void list(store::Store& store, std::ostream& out) {
  const auto advertisements = store.read(
      [](store::Connection& connection) { return store::advertisements::all(connection); });
  if (advertisements.empty()) {
    out << "No advertisements.\n";
  }
  for (const auto& advertisement : advertisements) {
    out << shown_line(advertisement.id) << "  " << advertisement.seconds << " s  "
        << shown_line(advertisement.title) << "  "
        << (advertisement.link_url ? shown_line(*advertisement.link_url) : "(no link)") << '\n';
  }
}

void unadvertise(store::Store& store, const Invocation& invocation, std::ostream& out) {
  const auto& id = invocation.operands[0];
  const bool removed = store.write([&id](store::Connection& connection) {
    return store::advertisements::remove(connection, id);
  });
  // An unknown ID is a refusal, not a silent success.
  if (!removed) {
    throw CommandRefusal("no advertisement has the ID '" + id + "'");
  }
  out << "Removed the advertisement " << id << ".\n";
}

}  // namespace

void run_advertisement_command(store::Store& store, const Invocation& invocation,
                               std::ostream& out) {
  switch (invocation.command) {
    case Command::advertise:
      return advertise(store, invocation, out);
    case Command::unadvertise:
      return unadvertise(store, invocation, out);
    // Any command without a case of its own ends in the listing, so a new one needs its case
    // above.
    default:
      return list(store, out);
  }
}

}  // namespace corvane::service::cli
