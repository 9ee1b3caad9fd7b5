#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "api/api_context.hpp"
#include "backplane/redis_backplane.hpp"
#include "domain/clock.hpp"
#include "domain/limits.hpp"
#include "domain/outbox.hpp"
#include "domain/signal_relay.hpp"
#include "domain/timer_lease.hpp"
#include "domain/tokens.hpp"
#include "http/heavy_work.hpp"
#include "http/listener.hpp"
#include "hub/connection_registry.hpp"
#include "hub/session_hub_methods.hpp"
#include "server/settings.hpp"
#include "store/store.hpp"

namespace corvane::service {

// The running service: listening as soon as it is constructed, stopped when destroyed.
class Server {
 public:
  // Throws boost::system::system_error when the address cannot be bound, store::StoreError
  // when the database cannot be opened, and std::runtime_error for an unusable signing key.
  Server(Settings settings, const domain::Clock& clock);
  ~Server();

  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  boost::asio::ip::tcp::endpoint local_endpoint() const;

  // Answers requests without the network; for benchmarks of the service's own cost.
  const http::RequestHandler& handler() const { return *handler_; }

  // The threads that answer the requests that hash passwords.
  http::HeavyWork& heavy_work() { return heavy_work_; }

  // Where account e-mails are written.
  const std::filesystem::path& outbox_file() const { return outbox_.file(); }

  // Drops open connections and waits for the worker threads, and those of the heavy work, to
  // finish.
  void stop();

  // Ends the sessions whose deadlines have passed (on the one instance that holds the timers'
  // lease), closes the hub connections whose access tokens have lapsed and forgets idle rate
  // limits. Runs every second; tests that move their clock call it themselves.
  void run_upkeep();

  store::Store& store() { return store_; }
  // Every hub connection of a user, on every instance when there is a backplane.
  domain::EventSink& events() { return events_; }

 private:
  void schedule_upkeep();

  Settings settings_;
  const domain::Clock& clock_;
  store::Store store_;
  domain::TimerLease timer_lease_;
  // Before the tokens, which close the connections of the sign-ins that end.
  hub::ConnectionRegistry hub_registry_;
  std::optional<backplane::RedisBackplane> backplane_;
  // The backplane, or this instance's connections alone.
  domain::EventSink& events_;
  domain::TokenIssuer tokens_;
  domain::Outbox outbox_;
  domain::SignalRelay signal_relay_;
  hub::SessionHubMethods hub_methods_;
  domain::Limits limits_;
  boost::asio::io_context io_context_;
  boost::asio::steady_timer upkeep_timer_;
  // After the I/O context, so that the requests it drops when it ends still have their sockets.
  http::HeavyWork heavy_work_;
  std::shared_ptr<http::Listener> listener_;
  std::optional<api::ApiContext> context_;
  std::shared_ptr<const http::RequestHandler> handler_;
  std::vector<std::jthread> threads_;
};

}  // namespace corvane::service
