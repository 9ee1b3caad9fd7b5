#include "cli/enrolment_commands.hpp"

#include "cli/command_refusal.hpp"
#include "cli/terminal_text.hpp"
#include "domain/account_rules.hpp"
#include "domain/clock.hpp"
#include "domain/permissions.hpp"
#include "store/devices.hpp"
#include "store/enrolments.hpp"
#include "store/store.hpp"
#include "store/users.hpp"

namespace corvane::service::cli {
namespace {

struct Parties {
  store::DeviceRow device;
  store::UserRow viewer;
};

// Looks up the device first, so when both are unknown the message names the device. The address is
// normalized for the lookup, but messages repeat it as typed. A guest's row counts as no account.
Parties find_parties(store::Connection& connection, const std::string& public_id,
                     const std::string& email) {
  auto device = store::devices::find_by_public_id(connection, public_id);
  if (!device) {
    throw CommandRefusal("no device has the ID '" + public_id + "'");
  }
  auto viewer = store::users::find_by_email(connection, domain::normalized_email(email));
  if (!viewer || viewer->is_guest) {
    throw CommandRefusal("no account has the e-mail address '" + email + "'");
  }
  return {std::move(*device), std::move(*viewer)};
}

void enrol(store::Store& store, const Invocation& invocation, std::ostream& out) {
  const auto& operands = invocation.operands;
  // Permissions are judged before the store is opened for writing, so a bad list costs no write.
  const auto permissions = domain::PermissionSet::parse(operands[2]);
  if (!permissions) {
    throw CommandRefusal("PERMISSIONS: " + permissions.error());
  }
  if (permissions->empty()) {
    throw CommandRefusal("PERMISSIONS: an enrolment grants at least one permission");
  }
  store.write([&](store::Connection& connection) {
    const auto [device, viewer] = find_parties(connection, operands[0], operands[1]);
    store::enrolments::put(connection, device.id, viewer.id, permissions->text(),
                           domain::unix_milliseconds(domain::SystemClock{}.now()));
  });
  out << "Enrolled " << operands[1] << " on device " << operands[0] << " with "
      << permissions->text() << ".\n";
}

void unenrol(store::Store& store, const Invocation& invocation, std::ostream& out) {
  const auto& operands = invocation.operands;
  store.write([&](store::Connection& connection) {
    const auto [device, viewer] = find_parties(connection, operands[0], operands[1]);
    // A false result means there was no such enrolment, which is refused rather than reported as
    // removed.
    if (!store::enrolments::remove(connection, device.id, viewer.id)) {
      throw CommandRefusal(operands[1] + " is not enrolled on device " + operands[0]);
    }
  });
  out << "Removed the enrolment of " << operands[1] << " on device " << operands[0] << ".\n";
}

void list(store::Store& store, std::ostream& out) {
  const auto enrolments =
      store.read([](store::Connection& connection) { return store::enrolments::all(connection); });
  if (enrolments.empty()) {
    out << "No enrolments.\n";
  }
  for (const auto& enrolment : enrolments) {
    out << shown_line(enrolment.device_public_id) << "  " << shown_line(enrolment.viewer_email)
        << "  " << shown_line(enrolment.permissions) << '\n';
  }
}

}  // namespace

void run_enrolment_command(store::Store& store, const Invocation& invocation, std::ostream& out) {
  switch (invocation.command) {
    case Command::enrol:
      return enrol(store, invocation, out);
    case Command::unenrol:
      return unenrol(store, invocation, out);
    // Listing is the fallback, so a new enrolment command needs its own case above or it would
    // print the list.
    default:
      return list(store, out);
  }
}

}  // namespace corvane::service::cli
