#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "domain/peer_configuration.hpp"
#include "domain/plans.hpp"
#include "security/password_hasher.hpp"

namespace corvane::service {

struct Settings {
  boost::asio::ip::tcp::endpoint listen{boost::asio::ip::make_address_v4("127.0.0.1"), 5080};
  // Absent when the service runs without a web interface, e.g. for API-only tests.
  std::optional<std::filesystem::path> interface_dir;
  unsigned threads = 2;
  std::filesystem::path database = "corvane-service.db";
  // Where the outbox of account e-mails goes; beside the database unless given.
  std::optional<std::filesystem::path> log_dir;
  // The address account e-mails link to; the listening address unless given.
  std::optional<std::string> public_url;
  std::chrono::seconds access_token_lifetime{std::chrono::minutes{15}};
  std::chrono::days refresh_token_lifetime{30};
  std::chrono::hours account_link_lifetime{24};
  // A file holding the token signing key; without one the key is made at first start and kept
  // in the database.
  std::optional<std::filesystem::path> signing_key_file;
  // The newest published version of the application, by platform.
  std::map<std::string, std::string, std::less<>> latest_versions;
  // Opens the development endpoints (the outbox of account e-mails, adding notifications,
  // advertisements and support replies).
  bool development = false;
  // In development mode, add a house advertisement at start when the table holds none, so that
  // the advertisement banner and breaks can be seen without setting anything up.
  bool house_advertisement = true;
  std::vector<std::string> allowed_origins{"https://corvane.localhost", "http://localhost:5080"};
  unsigned guest_device_limit = 1;
  unsigned account_device_limit = 20;
  // How long a request waits for the owner's answer before it expires.
  std::chrono::seconds request_lifetime{120};
  domain::PlanRules plans{};
  security::PasswordCost password_cost = security::PasswordCost::interactive();
  // The STUN and TURN servers handed to peers; none unless configured.
  domain::RelaySettings relay;
  // A hub connection is closed when its handshake does not arrive within the first, is pinged
  // whenever nothing was sent to it for the second, and is closed when nothing arrived from it
  // for the third.
  std::chrono::milliseconds hub_handshake_timeout{std::chrono::seconds{15}};
  std::chrono::milliseconds hub_keep_alive_interval{std::chrono::seconds{15}};
  std::chrono::milliseconds hub_client_timeout{std::chrono::seconds{30}};

  // The folder the outbox goes to.
  std::filesystem::path effective_log_dir() const;
};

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

// Thrown for command lines the service refuses; the message names the offending flag.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments that follow the program name.
Invocation parse_arguments(std::span<const std::string_view> arguments);

std::string_view usage();

}  // namespace corvane::service
