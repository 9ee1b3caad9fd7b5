#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "http/connection_count.hpp"
#include "http/connection_timeouts.hpp"
#include "http/heavy_work.hpp"
#include "http/message.hpp"
#include "http/request_handler.hpp"
#include "http/trusted_proxies.hpp"

namespace corvane::service::http {

// What every connection of one listener shares. The heavy work outlives every connection.
struct SessionContext {
  std::shared_ptr<const RequestHandler> handler;
  HeavyWork& heavy_work;
  ConnectionTimeouts timeouts{};
  TrustedProxies trusted_proxies{};
};

// One client connection: reads requests one after another and answers each in turn, until a
// WebSocket upgrade request hands the connection over to whoever takes it. The session holds its
// place among the listener's connections until it ends or hands the place over with the
// connection.
// Every pending operation holds a shared_ptr to the session, which ends with the last one.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(boost::asio::ip::tcp::socket socket, std::shared_ptr<const SessionContext> context,
              ConnectionPlace place);

  void run();

 private:
  void do_read();
  void on_header(beast::error_code error, std::size_t bytes_transferred);
  void read_body();
  void on_body_part(beast::error_code error, std::size_t bytes_transferred);
  void on_read(beast::error_code error);
  void on_upgrade_request();
  void answer();
  void hand_over();
  // Where the request being answered came from, for the limits per address; empty when the
  // socket could not tell.
  std::string client_address() const;
  void do_write(Response response);
  void on_write(bool close, beast::error_code error, std::size_t bytes_transferred);
  void do_close();

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::shared_ptr<const SessionContext> context_;
  ConnectionPlace place_;
  // The peer's IP address, read once: the socket stays connected to the same peer.
  std::optional<boost::asio::ip::address> peer_;
  // A parser reads a single message, so each request gets a fresh one.
  std::optional<beast::http::request_parser<beast::http::string_body>> parser_;
  // When the whole body of the request being read must have arrived.
  std::chrono::steady_clock::time_point body_deadline_;
  // Kept here because the asynchronous write reads from it until it completes.
  Response response_;
};

}  // namespace corvane::service::http
