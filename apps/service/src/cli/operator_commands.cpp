#include "cli/operator_commands.hpp"

#include <filesystem>

#include "cli/advertisement_commands.hpp"
#include "cli/command_refusal.hpp"
#include "cli/enrolment_commands.hpp"
#include "cli/support_commands.hpp"
#include "store/store.hpp"

namespace corvane::service::cli {
namespace {

void run(store::Store& store, const Invocation& invocation, std::ostream& out) {
  switch (invocation.command) {
    case Command::enrol:
    case Command::unenrol:
    case Command::list_enrolments:
      return run_enrolment_command(store, invocation, out);
    case Command::advertise:
    case Command::list_advertisements:
    case Command::unadvertise:
      return run_advertisement_command(store, invocation, out);
    case Command::add_staff:
    case Command::remove_staff:
    case Command::list_tickets:
    case Command::show_ticket:
    case Command::reply_to_ticket:
    case Command::close_ticket:
    case Command::list_abuse_reports:
      return run_support_command(store, invocation, out);
    case Command::serve:
    case Command::show_help:
      break;
  }
  // Reached by serve and show_help. The switch has no default, so a compiler can warn when a new
  // Command is not routed.
  throw CommandRefusal("this is not an operator's command");
}

}  // namespace

int run_operator_command(const Invocation& invocation, std::ostream& out, std::ostream& error) {
  const auto& database = invocation.settings.database;
  std::error_code missing;
  if (!invocation.settings.postgresql && !std::filesystem::is_regular_file(database, missing)) {
    // Opening would create an empty database, which holds nothing to change.
    error << "corvane-service: there is no database at '" << database.string() << "'\n";
    return 1;
  }
  try {
    store::Store store(invocation.settings.store_location(), 1);
    run(store, invocation, out);
    return 0;
  } catch (const CommandRefusal& refusal) {
    error << "corvane-service: " << refusal.what() << '\n';
  } catch (const store::StoreError& failure) {
    error << "corvane-service: the database failed: " << failure.what() << '\n';
  }
  return 1;
}

}  // namespace corvane::service::cli
