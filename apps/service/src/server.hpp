#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <thread>
#include <vector>

#include "http/listener.hpp"
#include "settings.hpp"

namespace corvane::service {

// The running service: listening as soon as it is constructed, stopped when destroyed.
class Server {
 public:
  // Throws boost::system::system_error when the address cannot be bound.
  explicit Server(const Settings& settings);
  ~Server();

  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  boost::asio::ip::tcp::endpoint local_endpoint() const;

  // Drops open connections and waits for the worker threads to finish.
  void stop();

 private:
  boost::asio::io_context io_context_;
  std::shared_ptr<http::Listener> listener_;
  std::vector<std::jthread> threads_;
};

}  // namespace corvane::service
