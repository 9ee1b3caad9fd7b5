#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <filesystem>
#include <string>
#include <string_view>

#include "domain/peer_configuration.hpp"
#include "store/location.hpp"

namespace corvane::service::cli {

// The readers of the flags' values: each turns the text given to `flag` into what the settings
// hold, or throws SettingsError with a message that starts with the flag's name.

// The numbers a flag accepts, both ends included.
struct NumberRange {
  unsigned lowest;
  unsigned highest;
};

unsigned read_number(std::string_view flag, std::string_view value, NumberRange range);

// An IPv4 or IPv6 address; `what` says so in the refusal.
boost::asio::ip::address read_ip_address(std::string_view flag, std::string_view value,
                                         std::string_view what = "an IP address");

// HOST:PORT with HOST an IP address, an IPv6 one in brackets; port 0 picks a free port.
boost::asio::ip::tcp::endpoint read_listen_address(std::string_view flag, std::string_view value);
// The endpoint as read_listen_address takes it.
std::string listen_address_text(const boost::asio::ip::tcp::endpoint& endpoint);

std::filesystem::path read_existing_directory(std::string_view flag, std::string_view value);
std::filesystem::path read_file_name(std::string_view flag, std::string_view value);

// An http or https address without a trailing '/', so that paths can be appended to it.
std::string read_public_url(std::string_view flag, std::string_view value);

// A libpq connection URI, postgresql://... or postgres://..., without a password: that belongs
// in libpq's password file, since a command line is visible to every user of the machine.
store::PostgresqlUri read_postgresql_uri(std::string_view flag, std::string_view value);

// A redis://HOST[:PORT] address, without a password for the same reason.
std::string read_redis_url(std::string_view flag, std::string_view value);

struct PlatformVersion {
  std::string platform;
  std::string version;
};

// PLATFORM=VERSION for one of the platforms the application is published for.
PlatformVersion read_platform_version(std::string_view flag, std::string_view value);

std::string read_stun_url(std::string_view flag, std::string_view value);
std::string read_turn_url(std::string_view flag, std::string_view value);

domain::IceTransportPolicy read_ice_transport_policy(std::string_view flag, std::string_view value);
// The policy as read_ice_transport_policy takes it.
std::string_view ice_transport_policy_name(domain::IceTransportPolicy policy);

}  // namespace corvane::service::cli
