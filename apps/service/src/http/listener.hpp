#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "http/connection_count.hpp"
#include "http/http_session.hpp"

namespace corvane::service::http {

// Accepts connections and starts an HttpSession for each, up to a most open at once; a connection
// beyond it is answered at once that the service is busy, and closed. When accepting fails, as
// it does while the process has no file descriptor left, it waits before it tries again, longer
// after each failure, and says so once when the failures start and once when they end.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  // Binds and listens at once; throws boost::system::system_error when that fails.
  Listener(boost::asio::io_context& io_context, const boost::asio::ip::tcp::endpoint& endpoint);

  // Starts accepting; every connection is served as `context` says, at most `most_connections`
  // at once, hub WebSockets included until they close.
  void run(std::shared_ptr<const SessionContext> context, std::size_t most_connections);

  // The bound address, with the port the system chose when asked for port 0.
  boost::asio::ip::tcp::endpoint local_endpoint() const;

 private:
  void do_accept();
  void on_accept(beast::error_code error, boost::asio::ip::tcp::socket socket);
  void admit(boost::asio::ip::tcp::socket socket);
  void turn_away(boost::asio::ip::tcp::socket socket);
  void back_off(const beast::error_code& error);

  boost::asio::io_context& io_context_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::shared_ptr<const SessionContext> context_;
  std::optional<ConnectionCount> served_;
  // The whole answer to a connection turned away, as it goes over the wire.
  std::string busy_answer_;
  boost::asio::steady_timer retry_timer_;
  // The failures in a row, and the wait before the next try.
  std::size_t failures_ = 0;
  std::chrono::milliseconds retry_delay_{};
};

// The http:// address of an endpoint, with IPv6 hosts in brackets.
std::string url_of(const boost::asio::ip::tcp::endpoint& endpoint);

}  // namespace corvane::service::http
