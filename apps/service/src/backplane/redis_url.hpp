#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::service::backplane {

// Where a Redis server listens and how to sign in to it.
struct RedisAddress {
  // A name or an address; an IPv6 address without its brackets.
  std::string host;
  std::uint16_t port = 6379;
  // Without one, Redis signs the password in as its default user.
  std::optional<std::string> user{};
  std::optional<std::string> password{};
};

// Reads redis://[[user]:password@]host[:port][/db], the user and the password percent-encoded.
// The database number is checked and dropped: publish/subscribe channels span all databases.
// An error is one line that never repeats the password.
std::expected<RedisAddress, std::string> parse_redis_url(std::string_view url);

// "host:port", or "[address]:port" for IPv6, for messages.
std::string describe(const RedisAddress& address);

}  // namespace corvane::service::backplane
