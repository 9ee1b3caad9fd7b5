#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>

namespace corvane::service {

struct Settings {
  boost::asio::ip::tcp::endpoint listen{boost::asio::ip::make_address_v4("127.0.0.1"), 5080};
  // Absent when the service runs without a web interface, e.g. for API-only tests.
  std::optional<std::filesystem::path> interface_dir;
  unsigned threads = 2;
};

enum class Command { serve, show_help };

struct Invocation {
  Command command = Command::serve;
  Settings settings;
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
