#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <memory>
#include <string>

#include "http/request_handler.hpp"

namespace corvane::service::http {

// Accepts connections and starts an HttpSession for each.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  // Binds and listens at once; throws boost::system::system_error when that fails.
  Listener(boost::asio::io_context& io_context, const boost::asio::ip::tcp::endpoint& endpoint);

  // Starts accepting; every connection is answered by `handler`.
  void run(std::shared_ptr<const RequestHandler> handler);

  // The bound address, with the port the system chose when asked for port 0.
  boost::asio::ip::tcp::endpoint local_endpoint() const;

 private:
  void do_accept();
  void on_accept(beast::error_code error, boost::asio::ip::tcp::socket socket);

  boost::asio::io_context& io_context_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::shared_ptr<const RequestHandler> handler_;
};

// The http:// address of an endpoint, with IPv6 hosts in brackets.
std::string url_of(const boost::asio::ip::tcp::endpoint& endpoint);

}  // namespace corvane::service::http
