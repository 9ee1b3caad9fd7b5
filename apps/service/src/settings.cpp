/*
 * Turns the command line into an `Invocation`: a command, its operands and the settings.
 * `parse_arguments` recognises a command word only in first place, then walks the remaining
 * arguments and hands each flag's value to the function listed for it in `value_flags`. Those
 * functions check the text and store the result in the settings, or throw `SettingsError` with a
 * message that names the flag. Rules that span several arguments, such as operand counts and the
 * secret a TURN server needs, are checked after the walk, so the order of the flags does not
 * affect them.
 */
#include "settings.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <system_error>

namespace corvane::service {
namespace {

// More threads gain a local service nothing; the cap catches slips such as 1000.
constexpr unsigned max_threads = 64;

// Accepts `text` only when the whole of it is one decimal number that fits `Number`.
// `std::from_chars` skips no spaces and takes no plus sign, so " 80" and "+80" are refused. For a
// 16-bit type "65535" passes and "65536" is out of range.
template <typename Number>
std::optional<Number> parse_number(std::string_view text) {
  Number value{};
  const auto* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // `from_chars` is content with a leading number, so "80x" would give 80; comparing `stop` with
  // `end` refuses such leftovers.
  if (text.empty() || error != std::errc{} || stop != end) {
    return std::nullopt;
  }
  return value;
}

// Splits at the last colon, so "[::1]:5080" gives the host "[::1]", stripped to "::1", and the
// port 5080. The length test before the brackets are looked at keeps an empty host, as in ":5080",
// from being read at its first character.
boost::asio::ip::tcp::endpoint parse_listen(std::string_view value) {
  const auto colon = value.rfind(':');
  if (colon == std::string_view::npos) {
    throw SettingsError("--listen expects HOST:PORT, got '" + std::string(value) + "'");
  }
  auto host = value.substr(0, colon);
  // IPv6 hosts are bracketed so that their colons stay apart from the port.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  boost::system::error_code error;
  // Parses address literals only and looks up no names, so "localhost:5080" is refused.
  const auto address = boost::asio::ip::make_address(std::string(host), error);
  if (error) {
    throw SettingsError("--listen expects an IP address as HOST, got '" + std::string(host) + "'");
  }
  const auto port_text = value.substr(colon + 1);
  // The 16-bit type sets the upper limit. Zero is allowed here, unlike in `is_host_and_port`,
  // because it asks the system for a free port.
  const auto port = parse_number<std::uint16_t>(port_text);
  if (!port) {
    throw SettingsError("--listen expects a PORT from 0 to 65535, got '" + std::string(port_text) +
                        "'");
  }
  return {address, *port};
}

std::filesystem::path parse_interface_dir(std::string_view value) {
  std::filesystem::path directory(value);
  std::error_code error;
  // With an error code passed in, a missing path or a failed lookup yields false instead of a
  // filesystem exception, so the user gets the message below.
  if (!std::filesystem::is_directory(directory, error)) {
    throw SettingsError("--interface-dir '" + std::string(value) +
                        "' is not an existing directory");
  }
  return directory;
}

unsigned parse_threads(std::string_view value) {
  const auto threads = parse_number<unsigned>(value);
  // Zero must be refused because the workers are what run the service: with none, no request would
  // be answered.
  if (!threads || *threads == 0 || *threads > max_threads) {
    throw SettingsError("--threads expects a number from 1 to " + std::to_string(max_threads) +
                        ", got '" + std::string(value) + "'");
  }
  return *threads;
}

// Both bounds are inclusive, and their type decides how the text is read. With `int` bounds "-5"
// parses and then falls below `lowest`; with unsigned bounds such as `1U` it does not parse at
// all. Either way the same message results.
template <typename Number>
Number parse_bounded(std::string_view flag, std::string_view value, Number lowest, Number highest) {
  const auto number = parse_number<Number>(value);
  if (!number || *number < lowest || *number > highest) {
    throw SettingsError(std::string(flag) + " expects a number from " + std::to_string(lowest) +
                        " to " + std::to_string(highest) + ", got '" + std::string(value) + "'");
  }
  return *number;
}

// Refuses only an empty name. Whether the path exists or can be opened is left to whoever uses it,
// so a database that is yet to be created passes.
std::filesystem::path parse_file(std::string_view flag, std::string_view value) {
  if (value.empty()) {
    throw SettingsError(std::string(flag) + " expects a file name");
  }
  return std::filesystem::path(value);
}

// Splits at the first '=', so "linux=1.2" stores "1.2" under "linux". Platform names must match in
// lower case. The version is not parsed, merely required to be non-empty.
void add_latest_version(Settings& settings, std::string_view value) {
  constexpr std::array platforms{"windows", "macos", "linux"};
  const auto equals = value.find('=');
  const auto platform = value.substr(0, equals);
  // Without an '=' the version becomes empty, and the test below then refuses the value even if
  // the platform is a known one.
  const auto version = equals == std::string_view::npos ? "" : value.substr(equals + 1);
  if (std::ranges::find(platforms, platform) == platforms.end() || version.empty()) {
    throw SettingsError(
        "--latest-version expects PLATFORM=VERSION with PLATFORM windows, macos "
        "or linux, got '" +
        std::string(value) + "'");
  }
  // Naming a platform twice keeps the later version rather than failing.
  settings.latest_versions.insert_or_assign(std::string(platform), std::string(version));
}

std::string parse_public_url(std::string_view value) {
  if (!(value.starts_with("http://") || value.starts_with("https://")) || value.ends_with('/')) {
    throw SettingsError(
        "--public-url expects an http or https address without a trailing '/', "
        "got '" +
        std::string(value) + "'");
  }
  return std::string(value);
}

// Whether `text` is HOST[:PORT]: HOST a name, an IPv4 address or a bracketed IPv6 address, PORT
// from 1 to 65535.
bool is_host_and_port(std::string_view text) {
  // Holds what follows the host, which must be either nothing or a colon and a port. Both branches
  // leave it for the shared test at the end.
  std::string_view rest;
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) {
      return false;
    }
    boost::system::error_code error;
    // Only `error` matters; the parsed address is dropped. For "[::1]:3478" the closing bracket is
    // at index 4, so the three characters "::1" are parsed and ":3478" is left as the rest.
    boost::asio::ip::make_address_v6(std::string(text.substr(1, close - 1)), error);
    if (error) {
      return false;
    }
    rest = text.substr(close + 1);
  } else {
    // The host ends at the first colon. An IPv6 address without brackets therefore fails: "::1"
    // has an empty host, and "fe80::1" leaves "::1", which is no port.
    const auto host = text.substr(0, text.find(':'));
    const auto is_name_character = [](char character) {
      // The cast is needed because `std::isalnum` is undefined for negative values, which a plain
      // `char` can hold for bytes beyond ASCII.
      return std::isalnum(static_cast<unsigned char>(character)) != 0 || character == '.' ||
             character == '-';
    };
    if (host.empty() || !std::ranges::all_of(host, is_name_character)) {
      return false;
    }
    rest = text.substr(host.size());
  }
  // `value_or(0)` folds an unreadable port into zero, so one comparison refuses "host:", "host:x"
  // and "host:0" alike.
  return rest.empty() ||
         (rest.starts_with(':') && parse_number<std::uint16_t>(rest.substr(1)).value_or(0) != 0);
}

// Whether `url` names a STUN or TURN server as browsers take it, SCHEME:HOST[:PORT][?QUERY], with
// one of `schemes` and one of `queries` ("" for none).
bool is_ice_server_url(std::string_view url, std::initializer_list<std::string_view> schemes,
                       std::initializer_list<std::string_view> queries) {
  // In "turn:host:3478?transport=udp" the colon is at 4 and the question mark at 14, which leaves
  // "host:3478" between them.
  const auto colon = url.find(':');
  // Without a query this becomes the length of the URL, so the query part below is the empty
  // string, matched by "" in `queries`.
  const auto question = std::min(url.find('?'), url.size());
  // A missing colon is `npos`, which is never below `question`, so the first test refuses it
  // before the later ones compute with its position.
  return colon < question && std::ranges::find(schemes, url.substr(0, colon)) != schemes.end() &&
         std::ranges::find(queries, url.substr(question)) != queries.end() &&
         is_host_and_port(url.substr(colon + 1, question - colon - 1));
}

// Each use of the flag adds another server after the earlier ones. The only query allowed is the
// empty one, so "stun:host?transport=udp" is refused.
void add_stun_url(Settings& settings, std::string_view value) {
  if (!is_ice_server_url(value, {"stun", "stuns"}, {""})) {
    throw SettingsError("--stun-url expects stun:HOST[:PORT] or stuns:HOST[:PORT], got '" +
                        std::string(value) + "'");
  }
  settings.relay.stun_urls.emplace_back(value);
}

void add_turn_url(Settings& settings, std::string_view value) {
  // The query must match one of these strings in full; further parameters, another order or upper
  // case are not accepted.
  if (!is_ice_server_url(value, {"turn", "turns"}, {"", "?transport=udp", "?transport=tcp"})) {
    throw SettingsError(
        "--turn-url expects turn:HOST[:PORT] or turns:HOST[:PORT], optionally followed by "
        "?transport=udp or ?transport=tcp, got '" +
        std::string(value) + "'");
  }
  settings.relay.turn_urls.emplace_back(value);
}

// The secret shared with the TURN servers. Line breaks at the end of the file are not part of it;
// the messages name the file, never its content.
std::string read_turn_secret(std::string_view value) {
  // Reuses the check for an empty name, so that case gets its own message instead of "cannot be
  // read".
  const auto file = parse_file("--turn-secret-file", value);
  // Only a regular file is opened: reading a pipe or a device could block the start for good.
  std::ifstream stream;
  std::error_code error;
  // The error code keeps a missing file from throwing a filesystem exception; the stream simply
  // stays closed.
  if (std::filesystem::is_regular_file(file, error)) {
    stream.open(file, std::ios::binary);
  }
  std::string secret{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  // A stream that was never opened also reads as empty, so this test has to come before the one
  // for an empty secret, or a missing file would be reported as an empty one.
  if (!stream.is_open() || stream.bad()) {
    throw SettingsError("--turn-secret-file '" + std::string(value) + "' cannot be read");
  }
  // Removes any number of line breaks, in Unix or Windows form: "abc\r\n" becomes "abc". Spaces
  // are left in place and count as part of the secret. A file of nothing but line breaks ends up
  // empty and is refused next.
  while (secret.ends_with('\n') || secret.ends_with('\r')) {
    secret.pop_back();
  }
  if (secret.empty()) {
    throw SettingsError("--turn-secret-file '" + std::string(value) + "' is empty");
  }
  // The line breaks at the end are already gone, so one found here lies inside the text, as in
  // "abc\ndef".
  if (secret.find_first_of("\r\n") != std::string::npos) {
    throw SettingsError("--turn-secret-file '" + std::string(value) +
                        "' must hold the secret on one line");
  }
  return secret;
}

// Matches the two spellings exactly; an empty value or "Relay" is an error rather than a fallback
// to the default.
domain::IceTransportPolicy parse_ice_transport_policy(std::string_view value) {
  if (value == "all") {
    return domain::IceTransportPolicy::all;
  }
  if (value == "relay") {
    return domain::IceTransportPolicy::relay;
  }
  throw SettingsError("--ice-transport-policy expects all or relay, got '" + std::string(value) +
                      "'");
}

// Pairs a flag that takes a value with the function that checks and stores it. A plain function
// pointer suffices because the lambdas in the table capture nothing, and it lets the table be
// `constexpr`.
struct ValueFlag {
  std::string_view name;
  void (*apply)(Settings&, std::string_view value);
};

// A new flag with a value needs only an entry here to be parsed, but `usage()` is separate text
// and has to be extended by hand. Lambdas that report errors through a shared parser repeat the
// flag name, which must stay equal to the entry's own. Flags without a value are handled in
// `parse_arguments` instead.
constexpr std::array value_flags{
    ValueFlag{"--listen", [](Settings& settings,
                             std::string_view value) { settings.listen = parse_listen(value); }},
    ValueFlag{"--interface-dir",
              [](Settings& settings, std::string_view value) {
                settings.interface_dir = parse_interface_dir(value);
              }},
    ValueFlag{"--threads", [](Settings& settings,
                              std::string_view value) { settings.threads = parse_threads(value); }},
    ValueFlag{"--database",
              [](Settings& settings, std::string_view value) {
                settings.database = parse_file("--database", value);
              }},
    ValueFlag{"--log-dir",
              [](Settings& settings, std::string_view value) {
                settings.log_dir = parse_file("--log-dir", value);
              }},
    ValueFlag{"--public-url",
              [](Settings& settings, std::string_view value) {
                settings.public_url = parse_public_url(value);
              }},
    ValueFlag{"--access-token-minutes",
              [](Settings& settings, std::string_view value) {
                settings.access_token_lifetime =
                    std::chrono::minutes{parse_bounded("--access-token-minutes", value, 1, 1440)};
              }},
    // Tests that watch a token lapse need lifetimes shorter than a minute.
    ValueFlag{"--access-token-seconds",
              [](Settings& settings, std::string_view value) {
                // Writes the same field as the flag in minutes, so whichever comes later on the
                // command line wins. Both share the upper limit of one day: 1440 minutes are 86400
                // seconds.
                settings.access_token_lifetime =
                    std::chrono::seconds{parse_bounded("--access-token-seconds", value, 1, 86400)};
              }},
    ValueFlag{"--refresh-token-days",
              [](Settings& settings, std::string_view value) {
                settings.refresh_token_lifetime =
                    std::chrono::days{parse_bounded("--refresh-token-days", value, 1, 365)};
              }},
    ValueFlag{"--signing-key-file",
              [](Settings& settings, std::string_view value) {
                settings.signing_key_file = parse_file("--signing-key-file", value);
              }},
    ValueFlag{"--latest-version", add_latest_version},
    ValueFlag{"--guest-device-limit",
              [](Settings& settings, std::string_view value) {
                // The `U` suffixes make `parse_bounded` read and return an unsigned number, where
                // the chrono entries use `int`.
                settings.guest_device_limit =
                    parse_bounded("--guest-device-limit", value, 1U, 1000U);
              }},
    ValueFlag{"--account-device-limit",
              [](Settings& settings, std::string_view value) {
                settings.account_device_limit =
                    parse_bounded("--account-device-limit", value, 1U, 1000U);
              }},
    ValueFlag{"--request-seconds",
              [](Settings& settings, std::string_view value) {
                settings.request_lifetime =
                    std::chrono::seconds{parse_bounded("--request-seconds", value, 5, 3600)};
              }},
    ValueFlag{"--guest-daily-minutes",
              [](Settings& settings, std::string_view value) {
                settings.plans.guest_daily_time =
                    std::chrono::minutes{parse_bounded("--guest-daily-minutes", value, 1, 1440)};
              }},
    ValueFlag{"--guest-daily-devices",
              [](Settings& settings, std::string_view value) {
                settings.plans.guest_daily_devices =
                    parse_bounded("--guest-daily-devices", value, 1U, 1000U);
              }},
    ValueFlag{"--account-daily-minutes",
              [](Settings& settings, std::string_view value) {
                // Zero is accepted here, while the guest's daily time starts at one minute.
                settings.plans.account_daily_time =
                    std::chrono::minutes{parse_bounded("--account-daily-minutes", value, 0, 1440)};
              }},
    ValueFlag{"--wait-seconds",
              [](Settings& settings, std::string_view value) {
                settings.plans.wait =
                    std::chrono::seconds{parse_bounded("--wait-seconds", value, 0, 3600)};
              }},
    ValueFlag{"--stun-url", add_stun_url},
    ValueFlag{"--turn-url", add_turn_url},
    ValueFlag{"--turn-secret-file",
              [](Settings& settings, std::string_view value) {
                settings.relay.turn_secret = read_turn_secret(value);
              }},
    ValueFlag{"--turn-credential-minutes",
              [](Settings& settings, std::string_view value) {
                // The upper limit of 10080 minutes is seven days of 1440 minutes.
                settings.relay.turn_credential_lifetime = std::chrono::minutes{
                    parse_bounded("--turn-credential-minutes", value, 1, 10080)};
              }},
    ValueFlag{"--ice-transport-policy",
              [](Settings& settings, std::string_view value) {
                settings.relay.ice_transport_policy = parse_ice_transport_policy(value);
              }},
};

// Describes a command word and how many operands it takes, both limits included. `usage` completes
// the error message "WORD takes ...", which is why commands without operands say "no operands"
// there.
struct CommandWord {
  std::string_view word;
  Command command;
  std::size_t fewest_operands;
  std::size_t most_operands;
  std::string_view usage;
};

// Only "advertise" has a range, 3 to 5, for its two optional addresses; elsewhere the two limits
// are equal. The words are matched exactly, and the operands' content is not checked here.
constexpr std::array command_words{
    CommandWord{"enrol", Command::enrol, 3, 3, "DEVICE-ID EMAIL PERMISSIONS"},
    CommandWord{"unenrol", Command::unenrol, 2, 2, "DEVICE-ID EMAIL"},
    CommandWord{"enrolments", Command::list_enrolments, 0, 0, "no operands"},
    CommandWord{"advertise", Command::advertise, 3, 5, "TITLE BODY SECONDS [LINK-URL [IMAGE-URL]]"},
    CommandWord{"advertisements", Command::list_advertisements, 0, 0, "no operands"},
    CommandWord{"unadvertise", Command::unadvertise, 1, 1, "ADVERTISEMENT-ID"},
    CommandWord{"staff", Command::add_staff, 1, 1, "EMAIL"},
    CommandWord{"unstaff", Command::remove_staff, 1, 1, "EMAIL"},
    CommandWord{"tickets", Command::list_tickets, 0, 0, "no operands"},
    CommandWord{"ticket", Command::show_ticket, 1, 1, "TICKET-ID"},
    CommandWord{"reply", Command::reply_to_ticket, 2, 2, "TICKET-ID TEXT"},
    CommandWord{"close-ticket", Command::close_ticket, 1, 1, "TICKET-ID"},
    CommandWord{"abuse-reports", Command::list_abuse_reports, 0, 0, "no operands"},
};

}  // namespace

std::filesystem::path Settings::effective_log_dir() const {
  // For "data/service.db" this gives "data/corvane-service-log". A bare file name has an empty
  // parent, so the folder is then relative to the working directory.
  return log_dir.value_or(database.parent_path() / "corvane-service-log");
}

Invocation parse_arguments(std::span<const std::string_view> arguments) {
  Invocation invocation;
  // The end iterator stands for "no command" throughout this function. A command word is looked
  // for in first place only: after a flag, "enrol" would be taken for an unknown argument.
  const auto command =
      arguments.empty() ? command_words.end()
                        : std::ranges::find(command_words, arguments.front(), &CommandWord::word);
  if (command != command_words.end()) {
    invocation.command = command->command;
    // Drops the command word so that the loop does not count it among the operands.
    arguments = arguments.subspan(1);
  }
  for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
    if (*argument == "--help") {
      invocation.command = Command::show_help;
      continue;
    }
    if (*argument == "--development") {
      invocation.settings.development = true;
      continue;
    }
    if (*argument == "--no-house-advertisement") {
      invocation.settings.house_advertisement = false;
      continue;
    }
    // With a command, words without leading dashes are operands and may stand before, between or
    // after the flags. Without one they fall through to the flag lookup, which rejects them as
    // unknown.
    if (command != command_words.end() && !argument->starts_with("--")) {
      invocation.operands.emplace_back(*argument);
      continue;
    }
    const auto flag = std::ranges::find(value_flags, *argument, &ValueFlag::name);
    if (flag == value_flags.end()) {
      throw SettingsError("unknown argument '" + std::string(*argument) + "'");
    }
    // Steps onto the value, and the loop's own increment then steps past it. The value is taken as
    // it stands, even if it begins with dashes. Checking for the end first keeps a flag in last
    // place from reading beyond the arguments.
    if (++argument == arguments.end()) {
      throw SettingsError(std::string(flag->name) + " needs a value");
    }
    flag->apply(invocation.settings, *argument);
  }
  // Counted after the loop, when all operands are collected: "advertise" with two of them fails,
  // while three, four or five pass.
  if (command != command_words.end() && (invocation.operands.size() < command->fewest_operands ||
                                         invocation.operands.size() > command->most_operands)) {
    throw SettingsError(std::string(command->word) + " takes " + std::string(command->usage));
  }
  // Checked last because the secret may be given before or after the addresses. A secret without
  // any TURN address is accepted.
  if (!invocation.settings.relay.turn_urls.empty() &&
      invocation.settings.relay.turn_secret.empty()) {
    throw SettingsError(
        "--turn-url needs --turn-secret-file, since browsers refuse a TURN server without "
        "credentials");
  }
  return invocation;
}

// Returns a view of a string literal, which stays valid for the whole run. The defaults and flags
// quoted in it are plain text, so a change to a default or to `value_flags` has to be repeated
// here.
std::string_view usage() {
  return "Usage: corvane-service [OPTION]...\n"
         "       corvane-service enrol DEVICE-ID EMAIL PERMISSIONS [--database FILE]\n"
         "       corvane-service unenrol DEVICE-ID EMAIL [--database FILE]\n"
         "       corvane-service enrolments [--database FILE]\n"
         "       corvane-service advertise TITLE BODY SECONDS [LINK-URL [IMAGE-URL]]\n"
         "       corvane-service advertisements | unadvertise ADVERTISEMENT-ID\n"
         "       corvane-service staff EMAIL | unstaff EMAIL\n"
         "       corvane-service tickets | ticket TICKET-ID | close-ticket TICKET-ID\n"
         "       corvane-service reply TICKET-ID TEXT | abuse-reports\n"
         "\n"
         "Runs the local Corvane service, or changes its database (--database FILE). An\n"
         "enrolment lets the account EMAIL connect to the device DEVICE-ID without asking its\n"
         "owner, with PERMISSIONS granted (a list such as \"ScreenView, Mouse, Keyboard\", within\n"
         "what each request asks for). Guests see advertisements as a banner and as a break of\n"
         "SECONDS before each connection. Staff accounts may read every support conversation;\n"
         "a reply from the command line is signed \"Support team\".\n"
         "\n"
         "  --listen HOST:PORT          address to listen on (default 127.0.0.1:5080; port 0 "
         "picks\n"
         "                              a free port)\n"
         "  --interface-dir DIR         serve the built web interface from DIR at /\n"
         "  --threads N                 number of worker threads (default 2)\n"
         "  --database FILE             the SQLite database (default corvane-service.db)\n"
         "  --log-dir DIR               where the outbox of account e-mails is written (default\n"
         "                              the folder corvane-service-log beside the database)\n"
         "  --public-url URL            the address account e-mails link to (default the\n"
         "                              listening address)\n"
         "  --access-token-minutes N    lifetime of access tokens (default 15)\n"
         "  --access-token-seconds N    the same in seconds, for tests that watch tokens lapse\n"
         "  --refresh-token-days N      lifetime of refresh tokens (default 30)\n"
         "  --signing-key-file FILE     sign tokens with the key in FILE (at least 32 bytes)\n"
         "                              instead of the one kept in the database\n"
         "  --latest-version P=VERSION  the newest application version for platform P (windows,\n"
         "                              macos or linux); may be repeated\n"
         "  --guest-device-limit N      devices a guest may register (default 1)\n"
         "  --account-device-limit N    devices an account may register (default 20)\n"
         "  --request-seconds N         how long a request waits for the owner's answer\n"
         "                              (default 120)\n"
         "  --guest-daily-minutes N     a guest's session time a day (default 10)\n"
         "  --guest-daily-devices N     remote computers a guest may use a day (default 1)\n"
         "  --account-daily-minutes N   an account's session time a day before each new\n"
         "                              connection waits (default 60)\n"
         "  --wait-seconds N            that wait, also a guest's once the day's time is used;\n"
         "                              0 for none (default 30)\n"
         "  --stun-url URL              a STUN server for peers, stun:HOST[:PORT] or\n"
         "                              stuns:HOST[:PORT]; may be repeated\n"
         "  --turn-url URL              a TURN server for peers, turn:HOST[:PORT] or\n"
         "                              turns:HOST[:PORT], optionally with ?transport=udp or\n"
         "                              ?transport=tcp; may be repeated; needs --turn-secret-file\n"
         "  --turn-secret-file FILE     the secret shared with the TURN servers, from which their\n"
         "                              time-limited credentials are derived\n"
         "  --turn-credential-minutes N lifetime of a TURN credential (default 1440)\n"
         "  --ice-transport-policy P    all (default) or relay: peers connect only through TURN\n"
         "  --development               open the development endpoints under /api/v1/dev/\n"
         "  --no-house-advertisement    in development mode, show no house advertisement\n"
         "  --help                      show this help\n";
}

}  // namespace corvane::service
