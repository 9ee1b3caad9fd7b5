#include "http/listener.hpp"

#include <boost/asio/strand.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <iostream>
#include <utility>

#include "http/http_session.hpp"

namespace corvane::service::http {

Listener::Listener(boost::asio::io_context& io_context,
                   const boost::asio::ip::tcp::endpoint& endpoint)
    : io_context_(io_context), acceptor_(io_context, endpoint) {}

void Listener::run(std::shared_ptr<const RequestHandler> handler) {
  handler_ = std::move(handler);
  do_accept();
}

boost::asio::ip::tcp::endpoint Listener::local_endpoint() const {
  return acceptor_.local_endpoint();
}

std::string url_of(const boost::asio::ip::tcp::endpoint& endpoint) {
  const auto address = endpoint.address();
  const auto host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  return "http://" + host + ":" + std::to_string(endpoint.port());
}

void Listener::do_accept() {
  // Each connection gets its own strand, so sessions run in parallel on the thread pool
  // while each one's handlers stay in sequence.
  acceptor_.async_accept(boost::asio::make_strand(io_context_),
                         beast::bind_front_handler(&Listener::on_accept, shared_from_this()));
}

void Listener::on_accept(beast::error_code error, boost::asio::ip::tcp::socket socket) {
  if (error == boost::asio::error::operation_aborted) {
    return;
  }
  if (error) {
    std::cerr << "accepting a connection failed: " << error.message() << '\n';
  } else {
    // Answers and hub messages are small and each is written whole: sent at once, without
    // Nagle's algorithm, they do not wait for the client's delayed acknowledgement (measured:
    // hub relays took 10 ms at the median with it, 0.3 ms without).
    beast::error_code ignored;
    socket.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
    std::make_shared<HttpSession>(std::move(socket), handler_)->run();
  }
  do_accept();
}

}  // namespace corvane::service::http
