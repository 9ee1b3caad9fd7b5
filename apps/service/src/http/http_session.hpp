#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "http/message.hpp"
#include "http/request_handler.hpp"

namespace corvane::service::http {

// One client connection: reads requests one after another and answers each in turn, until a
// WebSocket upgrade request hands the connection over to whoever takes it.
// Every pending operation holds a shared_ptr to the session, which ends with the last one.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(boost::asio::ip::tcp::socket socket, std::shared_ptr<const RequestHandler> handler);

  void run();

 private:
  void do_read();
  void on_header(beast::error_code error, std::size_t bytes_transferred);
  void on_read(beast::error_code error, std::size_t bytes_transferred);
  void on_upgrade_request();
  void do_write(Response response);
  void on_write(bool close, beast::error_code error, std::size_t bytes_transferred);
  void do_close();

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::shared_ptr<const RequestHandler> handler_;
  // The peer's IP address, read once: the socket stays connected to the same peer.
  std::string client_address_;
  // A parser reads a single message, so each request gets a fresh one.
  std::optional<beast::http::request_parser<beast::http::string_body>> parser_;
  // Kept here because the asynchronous write reads from it until it completes.
  Response response_;
};

}  // namespace corvane::service::http
