#pragma once

#include <string>
#include <vector>

#include "server/settings.hpp"

namespace corvane::service::cli {

// What the command line asks for: run the service, show the usage, or one of the operator's
// commands on the database: enrolments (the standing consents that let an account's requests
// to a device start without asking), advertisements, staff accounts and support conversations.
enum class Command {
  serve,
  show_help,
  enrol,
  unenrol,
  list_enrolments,
  advertise,
  list_advertisements,
  unadvertise,
  add_staff,
  remove_staff,
  list_tickets,
  show_ticket,
  reply_to_ticket,
  close_ticket,
  list_abuse_reports,
};

struct Invocation {
  Command command = Command::serve;
  Settings settings;
  // The words after an operator's command, such as DEVICE-ID EMAIL PERMISSIONS after `enrol`.
  std::vector<std::string> operands;
};

}  // namespace corvane::service::cli
