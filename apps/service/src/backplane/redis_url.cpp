#include "backplane/redis_url.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <utility>

namespace corvane::service::backplane {
namespace {

constexpr std::string_view scheme = "redis://";

bool is_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// Undoes the percent-encoding that lets a user or password hold any character.
std::optional<std::string> percent_decoded(std::string_view text) {
  std::string decoded;
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (text[index] != '%') {
      decoded += text[index];
      continue;
    }
    const auto hex = text.substr(index + 1, 2);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    if (hex.size() != 2 || error != std::errc{} || end != hex.data() + hex.size()) {
      return std::nullopt;
    }
    decoded += static_cast<char>(value);
    index += hex.size();
  }
  return decoded;
}

// Reads "[user]:password" into `address`.
std::expected<void, std::string> read_credentials(std::string_view text, RedisAddress& address) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) {
    return std::unexpected("the Redis URL must give its password as [user]:password@");
  }
  auto user = percent_decoded(text.substr(0, colon));
  auto password = percent_decoded(text.substr(colon + 1));
  if (!user || !password) {
    return std::unexpected("the user or password of the Redis URL has a bad %-escape");
  }
  if (password->empty()) {
    return std::unexpected("the password of the Redis URL is empty");
  }
  if (!user->empty()) {
    address.user = std::move(*user);
  }
  address.password = std::move(*password);
  return {};
}

// Reads "host[:port]" or "[IPv6 address][:port]" into `address`.
std::expected<void, std::string> read_host_and_port(std::string_view text, RedisAddress& address) {
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    address.host = text.substr(1, close == std::string_view::npos ? 0 : close - 1);
    in6_addr parsed{};
    if (close == std::string_view::npos ||
        ::inet_pton(AF_INET6, address.host.c_str(), &parsed) != 1) {
      return std::unexpected("the host of the Redis URL in brackets must be an IPv6 address");
    }
    text.remove_prefix(close + 1);
  } else {
    address.host = text.substr(0, text.find(':'));
    text.remove_prefix(address.host.size());
    if (address.host.empty()) {
      return std::unexpected("the Redis URL has no host");
    }
    if (!std::ranges::all_of(address.host, is_name_character)) {
      return std::unexpected(
          "the host of the Redis URL may hold only letters, digits, '.', '-' and '_'");
    }
  }
  if (text.empty()) {
    return {};
  }
  const auto port = text.substr(1);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (!text.starts_with(':') || !is_digits(port) || error != std::errc{} ||
      end != port.data() + port.size() || value == 0 || value > 65535) {
    return std::unexpected("the port of the Redis URL must be a number from 1 to 65535");
  }
  address.port = static_cast<std::uint16_t>(value);
  return {};
}

}  // namespace

std::expected<RedisAddress, std::string> parse_redis_url(std::string_view url) {
  if (!url.starts_with(scheme)) {
    return std::unexpected("the Redis URL must start with redis://");
  }
  url.remove_prefix(scheme.size());
  RedisAddress address;
  // Neither the host nor the database holds an '@', so the last one ends the password, which
  // may then hold any character, even unencoded.
  if (const auto at = url.rfind('@'); at != std::string_view::npos) {
    if (auto read = read_credentials(url.substr(0, at), address); !read) {
      return std::unexpected(std::move(read.error()));
    }
    url.remove_prefix(at + 1);
  }
  if (const auto slash = url.find('/'); slash != std::string_view::npos) {
    if (!is_digits(url.substr(slash + 1))) {
      return std::unexpected("the database of the Redis URL must be a number");
    }
    url = url.substr(0, slash);
  }
  if (auto read = read_host_and_port(url, address); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return address;
}

std::string describe(const RedisAddress& address) {
  const auto port = ":" + std::to_string(address.port);
  return address.host.contains(':') ? "[" + address.host + "]" + port : address.host + port;
}

}  // namespace corvane::service::backplane
