#include "cli/flag_table.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <utility>

#include "cli/secret_file.hpp"

namespace corvane::service::cli {
namespace {

// Gives a duration as a bare number in the unit its flag takes, so a default can be typed back as
// a value.
template <typename Unit, typename Duration>
std::string count_in(Duration duration) {
  // Rounds down to whole units: 90 seconds gives "1" in minutes and "90" in seconds.
  return std::to_string(std::chrono::floor<Unit>(duration).count());
}

// The backplane's settings, begun by whichever of its two flags comes first.
backplane::BackplaneSettings& backplane_of(Invocation& invocation) {
  auto& backplane = invocation.settings.backplane;
  return backplane ? *backplane : backplane.emplace();
}

constexpr std::array flags{
    Flag{.name = "--listen",
         .placeholder = "HOST:PORT",
         .help = "address to listen on; port 0 picks a free port",
         .default_value =
             [](const Settings& defaults) { return listen_address_text(defaults.listen); },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // Passing the row's own name keeps error messages in step if the flag is renamed.
               invocation.settings.listen = read_listen_address(flag.name, value);
             }},
    Flag{.name = "--interface-dir",
         .placeholder = "DIR",
         .help = "serve the built web interface from DIR at /",
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // The directory must exist already when the arguments are read, unlike the paths of
               // the other flags, which are only refused when empty.
               invocation.settings.interface_dir = read_existing_directory(flag.name, value);
             }},
    // More threads gain a local service nothing; the cap catches slips such as 1000.
    Flag{.name = "--threads",
         .placeholder = "N",
         .help = "number of worker threads",
         .range = NumberRange{1, 64},
         .default_value = [](const Settings& defaults) { return std::to_string(defaults.threads); },
         .apply = [](const Flag& flag, Invocation& invocation,
                     std::string_view value) { invocation.settings.threads = flag.number(value); }},
    // Each connection takes a file descriptor; the service raises its open-file limit as far as
    // it may and lowers this to fit.
    Flag{.name = "--max-connections",
         .placeholder = "N",
         .help = "the most connections open at once, hub WebSockets included; more are answered "
                 "503",
         .range = NumberRange{1, 1000000},
         .default_value =
             [](const Settings& defaults) { return std::to_string(defaults.max_connections); },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               invocation.settings.max_connections = flag.number(value);
             }},
    Flag{.name = "--trusted-proxy",
         .placeholder = "ADDRESS",
         .help = "a reverse proxy in front of the service, whose X-Forwarded-For names the client "
                 "that the limits per address count; may be repeated",
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               invocation.settings.trusted_proxies.push_back(read_ip_address(flag.name, value));
             }},
    Flag{.name = "--database",
         .placeholder = "FILE",
         .help = "the SQLite database",
         .default_value = [](const Settings& defaults) { return defaults.database.string(); },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // The file need not exist at this point, so a path to a new database is accepted.
               invocation.settings.database = read_file_name(flag.name, value);
             }},
    Flag{.name = "--store",
         .placeholder = "URL",
         .help = "a PostgreSQL database in place of the SQLite one, postgresql://[USER@]HOST"
                 "[:PORT]/NAME[?PARAMETERS], shared by instances of the service; its password "
                 "goes in libpq's password file",
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               invocation.settings.postgresql = read_postgresql_uri(flag.name, value);
             }},
    Flag{.name = "--backplane",
         .placeholder = "URL",
         .help = "a Redis server, redis://HOST[:PORT], through which instances that share a "
                 "--store reach each other's hub connections",
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               backplane_of(invocation).url = read_redis_url(flag.name, value);
             }},
    Flag{.name = "--backplane-password-file",
         .placeholder = "FILE",
         .help = "the password of the --backplane server",
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               backplane_of(invocation).password = read_secret_file(flag.name, value);
             }},
    Flag{.name = "--log-dir",
         .placeholder = "DIR",
         .help = "where the outbox of account e-mails is written, beside the database unless given",
         .default_value =
             [](const Settings& defaults) { return defaults.effective_log_dir().string(); },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // Uses the file name reader although this is a directory, so it too may be missing
               // when the arguments are read. The default shown comes from effective_log_dir(),
               // since the place depends on the database when the flag is absent.
               invocation.settings.log_dir = read_file_name(flag.name, value);
             }},
    Flag{.name = "--public-url",
         .placeholder = "URL",
         .help = "the address account e-mails link to, the listening address unless given",
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // There is no default_value here because the fallback follows another setting, the
               // listening address.
               invocation.settings.public_url = read_public_url(flag.name, value);
             }},
    Flag{.name = "--access-token-minutes",
         .placeholder = "N",
         .help = "lifetime of access tokens",
         .range = NumberRange{1, 1440},
         .default_value =
             [](const Settings& defaults) {
               // Shows the lifetime in whole minutes; a default that is not a multiple of 60
               // seconds would be shown rounded down.
               return count_in<std::chrono::minutes>(defaults.access_token_lifetime);
             },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // Writes the same setting as --access-token-seconds, so whichever of the two flags
               // comes later wins: `--access-token-minutes 5 --access-token-seconds 30` leaves 30
               // seconds.
               invocation.settings.access_token_lifetime = std::chrono::minutes{flag.number(value)};
             }},
    // Tests that watch a token lapse need lifetimes shorter than a minute.
    Flag{.name = "--access-token-seconds",
         .placeholder = "N",
         .help = "the same in seconds, for tests that watch tokens lapse",
         .range = NumberRange{1, 86400},
         .default_value =
             [](const Settings& defaults) {
               // Reads the setting that the minutes flag also shows, in the finer unit: a lifetime
               // of 15 minutes appears here as 900.
               return count_in<std::chrono::seconds>(defaults.access_token_lifetime);
             },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // Both lifetime flags end at one day, as 86400 seconds are 1440 minutes; changing
               // one range calls for changing the other.
               invocation.settings.access_token_lifetime = std::chrono::seconds{flag.number(value)};
             }},
    Flag{.name = "--refresh-token-days",
         .placeholder = "N",
         .help = "lifetime of refresh tokens",
         .range = NumberRange{1, 365},
         .default_value =
             [](const Settings& defaults) {
               return count_in<std::chrono::days>(defaults.refresh_token_lifetime);
             },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // A chrono day is a fixed 24 hours, so 30 means 720 hours regardless of clock
               // changes.
               invocation.settings.refresh_token_lifetime = std::chrono::days{flag.number(value)};
             }},
    Flag{.name = "--signing-key-file",
         .placeholder = "FILE",
         .help = "sign tokens with the key in FILE (at least 32 bytes) instead of the one kept in "
                 "the database",
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // Only the path is stored; the file is not opened here, so parsing does not check
               // the 32-byte minimum named in the help.
               invocation.settings.signing_key_file = read_file_name(flag.name, value);
             }},
    Flag{.name = "--latest-version",
         .placeholder = "P=VERSION",
         .help = "the newest application version for platform P (windows, macos or linux); may "
                 "be repeated",
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // The reader has already limited the platform to the known names, so no other key
               // can enter the map from here.
               auto [platform, version] = read_platform_version(flag.name, value);
               // Repeating the flag for another platform adds an entry, while repeating it for the
               // same one replaces it: `linux=1.2` followed by `linux=1.3` leaves 1.3.
               invocation.settings.api.latest_versions.insert_or_assign(std::move(platform),
                                                                        std::move(version));
             }},
    Flag{.name = "--guest-device-limit",
         .placeholder = "N",
         .help = "devices a guest may register",
         .range = NumberRange{1, 1000},
         .default_value =
             [](const Settings& defaults) {
               return std::to_string(defaults.api.guest_device_limit);
             },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // The range starts at 1, so this flag cannot be used to bar guests from registering
               // devices altogether.
               invocation.settings.api.guest_device_limit = flag.number(value);
             }},
    Flag{.name = "--account-device-limit",
         .placeholder = "N",
         .help = "devices an account may register",
         .range = NumberRange{1, 1000},
         .default_value =
             [](const Settings& defaults) {
               return std::to_string(defaults.api.account_device_limit);
             },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // Kept apart from the guest limit: setting one flag leaves the other limit as it
               // was.
               invocation.settings.api.account_device_limit = flag.number(value);
             }},
    Flag{.name = "--request-seconds",
         .placeholder = "N",
         .help = "how long a request waits for the owner's answer",
         .range = NumberRange{5, 3600},
         .default_value =
             [](const Settings& defaults) {
               return count_in<std::chrono::seconds>(defaults.api.sessions.request_lifetime);
             },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // The range leaves the owner at least 5 seconds and at most an hour to answer; 4 is
               // refused.
               invocation.settings.api.sessions.request_lifetime =
                   std::chrono::seconds{flag.number(value)};
             }},
    Flag{.name = "--guest-daily-minutes",
         .placeholder = "N",
         .help = "a guest's session time a day",
         .range = NumberRange{1, 1440},
         .default_value =
             [](const Settings& defaults) {
               return count_in<std::chrono::minutes>(defaults.api.sessions.plans.guest_daily_time);
             },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // The highest value, 1440 minutes, is a whole day.
               invocation.settings.api.sessions.plans.guest_daily_time =
                   std::chrono::minutes{flag.number(value)};
             }},
    Flag{.name = "--guest-daily-devices",
         .placeholder = "N",
         .help = "remote computers a guest may use a day",
         .range = NumberRange{1, 1000},
         .default_value =
             [](const Settings& defaults) {
               return std::to_string(defaults.api.sessions.plans.guest_daily_devices);
             },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // This limit stands beside the daily time, and setting either flag does not alter
               // the other.
               invocation.settings.api.sessions.plans.guest_daily_devices = flag.number(value);
             }},
    Flag{.name = "--account-daily-minutes",
         .placeholder = "N",
         .help = "an account's session time a day before each new connection waits",
         .range = NumberRange{0, 1440},
         .default_value =
             [](const Settings& defaults) {
               return count_in<std::chrono::minutes>(
                   defaults.api.sessions.plans.account_daily_time);
             },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // Unlike the guest's daily time, 0 is accepted here and stands for no session time
               // before connections have to wait.
               invocation.settings.api.sessions.plans.account_daily_time =
                   std::chrono::minutes{flag.number(value)};
             }},
    Flag{.name = "--wait-seconds",
         .placeholder = "N",
         .help = "that wait, also a guest's once the day's time is used; 0 for none",
         .range = NumberRange{0, 3600},
         .default_value =
             [](const Settings& defaults) {
               return count_in<std::chrono::seconds>(defaults.api.sessions.plans.wait);
             },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // Zero is a valid value and is stored as a zero duration, not as an absent setting.
               invocation.settings.api.sessions.plans.wait =
                   std::chrono::seconds{flag.number(value)};
             }},
    // Limits per address count everyone behind one router, or one proxy, together; load tests
    // start thousands of guests from one address.
    Flag{.name = "--guests-per-address",
         .placeholder = "N",
         .help = "new guests one client address may start an hour",
         .range = NumberRange{1, 1'000'000},
         .default_value =
             [](const Settings& defaults) {
               return std::to_string(defaults.api.limits.guests_per_address.events);
             },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               invocation.settings.api.limits.guests_per_address.events = flag.number(value);
             }},
    Flag{.name = "--mails-per-address",
         .placeholder = "N",
         .help = "account e-mails (verification and reset links) one client address may ask for "
                 "an hour",
         .range = NumberRange{1, 1'000'000},
         .default_value =
             [](const Settings& defaults) {
               return std::to_string(defaults.api.limits.mails_per_address.events);
             },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               invocation.settings.api.limits.mails_per_address.events = flag.number(value);
             }},
    Flag{.name = "--sign-in-failures-per-address",
         .placeholder = "N",
         .help = "failed sign-ins of one client address before each further one waits, twice "
                 "as long each time",
         .range = NumberRange{1, 1'000'000},
         .default_value =
             [](const Settings& defaults) {
               return std::to_string(
                   defaults.api.limits.sign_in_failures_per_address.free_failures);
             },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               invocation.settings.api.limits.sign_in_failures_per_address.free_failures =
                   flag.number(value);
             }},
    Flag{.name = "--stun-url",
         .placeholder = "URL",
         .help = "a STUN server for peers, stun:HOST[:PORT] or stuns:HOST[:PORT]; may be repeated",
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // Each use appends, so the servers keep the order of the command line, and a URL
               // given twice is kept twice.
               invocation.settings.api.relay.stun_urls.push_back(read_stun_url(flag.name, value));
             }},
    Flag{.name = "--turn-url",
         .placeholder = "URL",
         .help = "a TURN server for peers, turn:HOST[:PORT] or turns:HOST[:PORT], optionally "
                 "with ?transport=udp or ?transport=tcp; may be repeated; needs "
                 "--turn-secret-file",
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // One URL is enough to make turn_urls non-empty, after which parse_arguments
               // insists on a secret. That check runs after all flags, so the secret may be given
               // before or after the URLs.
               invocation.settings.api.relay.turn_urls.push_back(read_turn_url(flag.name, value));
             }},
    Flag{.name = "--turn-secret-file",
         .placeholder = "FILE",
         .help = "the secret shared with the TURN servers, from which their time-limited "
                 "credentials are derived",
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               invocation.settings.api.relay.turn_secret = read_secret_file(flag.name, value);
             }},
    Flag{.name = "--turn-credential-minutes",
         .placeholder = "N",
         .help = "lifetime of a TURN credential",
         .range = NumberRange{1, 10080},
         .default_value =
             [](const Settings& defaults) {
               return count_in<std::chrono::minutes>(defaults.api.relay.turn_credential_lifetime);
             },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // The upper limit of 10080 minutes is seven days, 7 times 1440.
               invocation.settings.api.relay.turn_credential_lifetime =
                   std::chrono::minutes{flag.number(value)};
             }},
    Flag{.name = "--ice-transport-policy",
         .placeholder = "P",
         .help = "all, or relay for peers to connect only through TURN",
         .default_value =
             [](const Settings& defaults) {
               // The name comes from the same table that the reader searches, so the default shown
               // is a value the flag accepts. The view is copied because default_value returns a
               // string.
               return std::string(
                   ice_transport_policy_name(defaults.api.relay.ice_transport_policy));
             },
         .apply =
             [](const Flag& flag, Invocation& invocation, std::string_view value) {
               // Names match exactly, capitals included, so "Relay" is refused.
               invocation.settings.api.relay.ice_transport_policy =
                   read_ice_transport_policy(flag.name, value);
             }},
    Flag{.name = "--development",
         .help = "open the development endpoints under /api/v1/dev/",
         .apply = [](const Flag&, Invocation& invocation,
                     std::string_view) { invocation.settings.api.development = true; }},
    Flag{.name = "--no-house-advertisement",
         .help = "in development mode, show no house advertisement",
         .apply = [](const Flag&, Invocation& invocation,
                     std::string_view) { invocation.settings.house_advertisement = false; }},
    Flag{.name = "--help",
         .help = "show this help",
         .apply = [](const Flag&, Invocation& invocation,
                     std::string_view) { invocation.command = Command::show_help; }},
};

}  // namespace

// The table has static storage, so the span and pointers into it stay valid while the program
// runs.
std::span<const Flag> flag_table() { return flags; }

const Flag* find_flag(std::string_view name) {
  // Compares the whole argument, so `--threads=4` finds no row; the value has to be the next
  // argument.
  const auto flag = std::ranges::find(flags, name, &Flag::name);
  return flag == flags.end() ? nullptr : &*flag;
}

}  // namespace corvane::service::cli
