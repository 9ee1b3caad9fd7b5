#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "api/api_settings.hpp"
#include "backplane/redis_backplane.hpp"
#include "http/connection_timeouts.hpp"
#include "hub/hub_timeouts.hpp"
#include "security/password_hasher.hpp"
#include "store/location.hpp"

namespace corvane::service {

// How the service runs: where it listens and keeps its data, and the rules its endpoints and
// hub are given.
struct Settings {
  boost::asio::ip::tcp::endpoint listen{boost::asio::ip::make_address_v4("127.0.0.1"), 5080};
  // Absent when the service runs without a web interface, e.g. for API-only tests.
  std::optional<std::filesystem::path> interface_dir;
  unsigned threads = 2;
  // The most connections open at once, hub WebSockets included; lowered at start to what the
  // process's open-file limit can hold beside the service's own files.
  std::size_t max_connections = 16384;
  // How long a client may take over its requests and the answers.
  http::ConnectionTimeouts http_timeouts{};
  std::filesystem::path database = "corvane-service.db";
  // A PostgreSQL database in place of the SQLite file, for instances that share their data.
  std::optional<store::PostgresqlUri> postgresql;
  // The Redis server through which instances that share a database reach each other's hub
  // connections; without it, an instance's events reach only its own.
  std::optional<backplane::BackplaneSettings> backplane;
  // Where the outbox of account e-mails goes; beside the database unless given.
  std::optional<std::filesystem::path> log_dir;
  // The address account e-mails link to; the listening address unless given.
  std::optional<std::string> public_url;
  std::chrono::seconds access_token_lifetime{std::chrono::minutes{15}};
  std::chrono::days refresh_token_lifetime{30};
  // A file holding the token signing key; without one the key is made at first start and kept
  // in the database.
  std::optional<std::filesystem::path> signing_key_file;
  // In development mode, add a house advertisement at start when the table holds none, so that
  // the advertisement banner and breaks can be seen without setting anything up.
  bool house_advertisement = true;
  // Reverse proxies, such as a load balancer in front of several instances, whose
  // X-Forwarded-For names the client that the limits per address count.
  std::vector<boost::asio::ip::address> trusted_proxies;
  std::vector<std::string> allowed_origins{"https://corvane.localhost", "http://localhost:5080"};
  security::PasswordCost password_cost = security::PasswordCost::interactive();
  // The rules the REST endpoints follow.
  api::ApiSettings api{};
  // A hub connection is closed when its handshake does not arrive in time, is pinged whenever
  // nothing was sent to it for a while, and is closed when nothing arrived from it for longer.
  hub::HubTimeouts hub{};

  // The folder the outbox goes to.
  std::filesystem::path effective_log_dir() const;
  // Where the store lives: the PostgreSQL database when one is given, else the SQLite file.
  store::Location store_location() const;
};

}  // namespace corvane::service
