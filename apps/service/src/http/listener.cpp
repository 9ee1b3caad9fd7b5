#include "http/listener.hpp"

#include <algorithm>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/http/write.hpp>
#include <iostream>
#include <sstream>
#include <utility>

#include "http/problem.hpp"

namespace corvane::service::http {
namespace {

// The wait after the first failure to accept, doubled after each further one up to the longest:
// a process out of file descriptors gets one back when a connection closes, which may be soon.
constexpr std::chrono::milliseconds first_retry_delay{10};
constexpr std::chrono::milliseconds longest_retry_delay{500};

std::string serialized(StringResponse response) {
  response.keep_alive(false);
  std::ostringstream text;
  text << response;
  return std::move(text).str();
}

}  // namespace

Listener::Listener(boost::asio::io_context& io_context,
                   const boost::asio::ip::tcp::endpoint& endpoint)
    : io_context_(io_context),
      acceptor_(io_context, endpoint),
      busy_answer_(serialized(make_busy_response())),
      retry_timer_(io_context) {}

void Listener::run(std::shared_ptr<const SessionContext> context, std::size_t most_connections) {
  context_ = std::move(context);
  served_.emplace(most_connections);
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
    return back_off(error);
  }
  if (failures_ > 0) {
    std::cerr << "accepting connections works again after " << failures_ << " failures\n";
    failures_ = 0;
  }
  admit(std::move(socket));
  do_accept();
}

void Listener::admit(boost::asio::ip::tcp::socket socket) {
  // Answers and hub messages are small and each is written whole: sent at once, without
  // Nagle's algorithm, they do not wait for the client's delayed acknowledgement (measured:
  // hub relays took 10 ms at the median with it, 0.3 ms without).
  beast::error_code ignored;
  socket.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
  if (auto place = served_->enter()) {
    std::make_shared<HttpSession>(std::move(socket), context_, std::move(*place))->run();
  } else {
    turn_away(std::move(socket));
  }
}

void Listener::turn_away(boost::asio::ip::tcp::socket socket) {
  // The answer is small enough for the empty send buffer of a new socket, so it is written
  // whole without waiting, and the socket closes at once: a connection beyond the most never
  // holds a file descriptor for longer than this. The client finds the answer before the end of
  // the connection even when its request arrives after the close.
  beast::error_code ignored;
  boost::asio::write(socket, boost::asio::buffer(busy_answer_), ignored);
  socket.shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
}

void Listener::back_off(const beast::error_code& error) {
  if (failures_++ == 0) {
    std::cerr << "accepting a connection failed: " << error.message()
              << "; trying again less often until it works\n";
    retry_delay_ = first_retry_delay;
  } else {
    retry_delay_ = std::min(retry_delay_ * 2, longest_retry_delay);
  }
  retry_timer_.expires_after(retry_delay_);
  retry_timer_.async_wait([self = shared_from_this()](const beast::error_code& waited) {
    if (!waited) {
      self->do_accept();
    }
  });
}

}  // namespace corvane::service::http
