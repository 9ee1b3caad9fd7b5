#include "cli/flag_values.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <system_error>

#include "backplane/redis_url.hpp"
#include "cli/ice_server_urls.hpp"
#include "cli/number_text.hpp"
#include "cli/settings_error.hpp"

namespace corvane::service::cli {
namespace {

// The message for a value `flag` refuses: "FLAG expects WHAT, got 'VALUE'".
SettingsError expected(std::string_view flag, std::string_view what, std::string_view value) {
  return SettingsError(std::string(flag) + " expects " + std::string(what) + ", got '" +
                       std::string(value) + "'");
}

// Whether the URL carries a password in its user part (scheme://user:password@host...) or in a
// `password=` parameter: a command line shows it to everyone who lists the processes.
bool holds_password(std::string_view url) {
  const auto start = url.find("://") + 3;
  const auto authority = url.substr(start, url.find_first_of("/?", start) - start);
  const auto at = authority.rfind('@');
  const auto query = url.find('?');
  return (at != std::string_view::npos &&
          authority.substr(0, at).find(':') != std::string_view::npos) ||
         (query != std::string_view::npos &&
          (url.find("?password=") == query || url.find("&password=") != std::string_view::npos));
}

struct NamedPolicy {
  std::string_view name;
  domain::IceTransportPolicy policy;
};

// Serves both directions, name to policy and policy to name, so a new policy needs a row here.
constexpr std::array ice_transport_policies{
    NamedPolicy{"all", domain::IceTransportPolicy::all},
    NamedPolicy{"relay", domain::IceTransportPolicy::relay},
};

}  // namespace

unsigned read_number(std::string_view flag, std::string_view value, NumberRange range) {
  const auto number = parse_number<unsigned>(value);
  // A failed parse is tested first, as the comparisons dereference the result. Both ends pass: for
  // 1 to 64, 1 and 64 are taken, 0 and 65 refused.
  if (!number || *number < range.lowest || *number > range.highest) {
    throw expected(
        flag,
        "a number from " + std::to_string(range.lowest) + " to " + std::to_string(range.highest),
        value);
  }
  return *number;
}

boost::asio::ip::address read_ip_address(std::string_view flag, std::string_view value,
                                         std::string_view what) {
  boost::system::error_code error;
  const auto address = boost::asio::ip::make_address(std::string(value), error);
  if (error) {
    throw expected(flag, what, value);
  }
  return address;
}

boost::asio::ip::tcp::endpoint read_listen_address(std::string_view flag, std::string_view value) {
  const auto colon = value.rfind(':');
  if (colon == std::string_view::npos) {
    throw expected(flag, "HOST:PORT", value);
  }
  auto host = value.substr(0, colon);
  // IPv6 hosts are bracketed so that their colons stay apart from the port.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  const auto address = read_ip_address(flag, host, "an IP address as HOST");
  const auto port_text = value.substr(colon + 1);
  const auto port = parse_number<std::uint16_t>(port_text);
  if (!port) {
    throw expected(flag, "a PORT from 0 to 65535", port_text);
  }
  return {address, *port};
}

std::string listen_address_text(const boost::asio::ip::tcp::endpoint& endpoint) {
  const auto address = endpoint.address().to_string();
  const auto host = endpoint.address().is_v6() ? "[" + address + "]" : address;
  return host + ":" + std::to_string(endpoint.port());
}

std::filesystem::path read_existing_directory(std::string_view flag, std::string_view value) {
  std::filesystem::path directory(value);
  // With an error code, a path that cannot be examined gives false and the same refusal instead of
  // a filesystem exception.
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) {
    throw SettingsError(std::string(flag) + " '" + std::string(value) +
                        "' is not an existing directory");
  }
  return directory;
}

std::filesystem::path read_file_name(std::string_view flag, std::string_view value) {
  if (value.empty()) {
    throw SettingsError(std::string(flag) + " expects a file name");
  }
  return std::filesystem::path(value);
}

std::string read_public_url(std::string_view flag, std::string_view value) {
  if (!(value.starts_with("http://") || value.starts_with("https://")) || value.ends_with('/')) {
    throw expected(flag, "an http or https address without a trailing '/'", value);
  }
  return std::string(value);
}

store::PostgresqlUri read_postgresql_uri(std::string_view flag, std::string_view value) {
  // The value is not repeated in the refusals: it may hold a password after all.
  if (!value.starts_with("postgresql://") && !value.starts_with("postgres://")) {
    throw SettingsError(std::string(flag) + " expects a PostgreSQL URI, postgresql://...");
  }
  if (holds_password(value)) {
    throw SettingsError(std::string(flag) +
                        " takes no password: put it in libpq's password file (the passfile "
                        "parameter or PGPASSFILE)");
  }
  return {std::string(value)};
}

std::string read_redis_url(std::string_view flag, std::string_view value) {
  if (const auto address = backplane::parse_redis_url(value); !address) {
    throw SettingsError(std::string(flag) + ": " + address.error());
  }
  if (holds_password(value)) {
    throw SettingsError(std::string(flag) + " takes no password: give it with " +
                        std::string(flag) + "-password-file");
  }
  return std::string(value);
}

PlatformVersion read_platform_version(std::string_view flag, std::string_view value) {
  constexpr std::array platforms{"windows", "macos", "linux"};
  const auto equals = value.find('=');
  const auto platform = value.substr(0, equals);
  // Without '=' the platform is the whole text and the version empty, so "linux" alone is refused
  // below. Only the first '=' splits: "linux=1=2" has version "1=2".
  const auto version = equals == std::string_view::npos ? "" : value.substr(equals + 1);
  if (std::ranges::find(platforms, platform) == platforms.end() || version.empty()) {
    throw expected(flag, "PLATFORM=VERSION with PLATFORM windows, macos or linux", value);
  }
  return {std::string(platform), std::string(version)};
}

std::string read_stun_url(std::string_view flag, std::string_view value) {
  // The single empty query means that nothing may follow a '?', nor may the '?' itself appear.
  if (!is_ice_server_url(value, {"stun", "stuns"}, {""})) {
    throw expected(flag, "stun:HOST[:PORT] or stuns:HOST[:PORT]", value);
  }
  return std::string(value);
}

std::string read_turn_url(std::string_view flag, std::string_view value) {
  if (!is_ice_server_url(value, {"turn", "turns"}, {"", "?transport=udp", "?transport=tcp"})) {
    throw expected(flag,
                   "turn:HOST[:PORT] or turns:HOST[:PORT], optionally followed by "
                   "?transport=udp or ?transport=tcp",
                   value);
  }
  return std::string(value);
}

domain::IceTransportPolicy read_ice_transport_policy(std::string_view flag,
                                                     std::string_view value) {
  const auto named = std::ranges::find(ice_transport_policies, value, &NamedPolicy::name);
  if (named == ice_transport_policies.end()) {
    throw expected(flag, "all or relay", value);
  }
  return named->policy;
}

std::string_view ice_transport_policy_name(domain::IceTransportPolicy policy) {
  // The result is dereferenced without an end check, so the policy must have a row in the table.
  return std::ranges::find(ice_transport_policies, policy, &NamedPolicy::policy)->name;
}

}  // namespace corvane::service::cli
