#include "settings.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

namespace corvane::service {
namespace {

// More threads gain a local service nothing; the cap catches slips such as 1000.
constexpr unsigned max_threads = 64;

template <typename Number>
std::optional<Number> parse_number(std::string_view text) {
  Number value{};
  const auto* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end) {
    return std::nullopt;
  }
  return value;
}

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
  const auto address = boost::asio::ip::make_address(std::string(host), error);
  if (error) {
    throw SettingsError("--listen expects an IP address as HOST, got '" + std::string(host) + "'");
  }
  const auto port_text = value.substr(colon + 1);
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
  if (!std::filesystem::is_directory(directory, error)) {
    throw SettingsError("--interface-dir '" + std::string(value) +
                        "' is not an existing directory");
  }
  return directory;
}

unsigned parse_threads(std::string_view value) {
  const auto threads = parse_number<unsigned>(value);
  if (!threads || *threads == 0 || *threads > max_threads) {
    throw SettingsError("--threads expects a number from 1 to " + std::to_string(max_threads) +
                        ", got '" + std::string(value) + "'");
  }
  return *threads;
}

template <typename Number>
Number parse_bounded(std::string_view flag, std::string_view value, Number lowest, Number highest) {
  const auto number = parse_number<Number>(value);
  if (!number || *number < lowest || *number > highest) {
    throw SettingsError(std::string(flag) + " expects a number from " + std::to_string(lowest) +
                        " to " + std::to_string(highest) + ", got '" + std::string(value) + "'");
  }
  return *number;
}

std::filesystem::path parse_file(std::string_view flag, std::string_view value) {
  if (value.empty()) {
    throw SettingsError(std::string(flag) + " expects a file name");
  }
  return std::filesystem::path(value);
}

void add_latest_version(Settings& settings, std::string_view value) {
  constexpr std::array platforms{"windows", "macos", "linux"};
  const auto equals = value.find('=');
  const auto platform = value.substr(0, equals);
  const auto version = equals == std::string_view::npos ? "" : value.substr(equals + 1);
  if (std::ranges::find(platforms, platform) == platforms.end() || version.empty()) {
    throw SettingsError(
        "--latest-version expects PLATFORM=VERSION with PLATFORM windows, macos "
        "or linux, got '" +
        std::string(value) + "'");
  }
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

struct ValueFlag {
  std::string_view name;
  void (*apply)(Settings&, std::string_view value);
};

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
                settings.guest_device_limit =
                    parse_bounded("--guest-device-limit", value, 1U, 1000U);
              }},
    ValueFlag{"--account-device-limit",
              [](Settings& settings, std::string_view value) {
                settings.account_device_limit =
                    parse_bounded("--account-device-limit", value, 1U, 1000U);
              }},
};

}  // namespace

std::filesystem::path Settings::effective_log_dir() const {
  return log_dir.value_or(database.parent_path() / "corvane-service-log");
}

Invocation parse_arguments(std::span<const std::string_view> arguments) {
  Invocation invocation;
  for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
    if (*argument == "--help") {
      invocation.command = Command::show_help;
      continue;
    }
    if (*argument == "--development") {
      invocation.settings.development = true;
      continue;
    }
    const auto flag = std::ranges::find(value_flags, *argument, &ValueFlag::name);
    if (flag == value_flags.end()) {
      throw SettingsError("unknown argument '" + std::string(*argument) + "'");
    }
    if (++argument == arguments.end()) {
      throw SettingsError(std::string(flag->name) + " needs a value");
    }
    flag->apply(invocation.settings, *argument);
  }
  return invocation;
}

std::string_view usage() {
  return "Usage: corvane-service [OPTION]...\n"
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
         "  --refresh-token-days N      lifetime of refresh tokens (default 30)\n"
         "  --signing-key-file FILE     sign tokens with the key in FILE (at least 32 bytes)\n"
         "                              instead of the one kept in the database\n"
         "  --latest-version P=VERSION  the newest application version for platform P (windows,\n"
         "                              macos or linux); may be repeated\n"
         "  --guest-device-limit N      devices a guest may register (default 1)\n"
         "  --account-device-limit N    devices an account may register (default 20)\n"
         "  --development               open the development endpoints under /api/v1/dev/\n"
         "  --help                      show this help\n";
}

}  // namespace corvane::service
