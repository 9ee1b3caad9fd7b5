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
};

}  // namespace

Invocation parse_arguments(std::span<const std::string_view> arguments) {
  Invocation invocation;
  for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
    if (*argument == "--help") {
      invocation.command = Command::show_help;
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
  return "Usage: corvane-service [--listen HOST:PORT] [--interface-dir DIR] [--threads N]\n"
         "\n"
         "  --listen HOST:PORT   address to listen on (default 127.0.0.1:5080; port 0 picks a free "
         "port)\n"
         "  --interface-dir DIR  serve the built web interface from DIR at /\n"
         "  --threads N          number of worker threads (default 2)\n"
         "  --help               show this help\n";
}

}  // namespace corvane::service
