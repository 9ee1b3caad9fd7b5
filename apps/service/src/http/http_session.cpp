#include "http/http_session.hpp"

#include <algorithm>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include "http/problem.hpp"

namespace corvane::service::http {
namespace {

// Errors in Beast's HTTP category come from the parser: the bytes are not a valid request.
bool is_parse_error(const beast::error_code& error) {
  return error.category() ==
         beast::http::make_error_code(beast::http::error::bad_target).category();
}

// The request cannot be read any further, so the connection closes after the answer.
StringResponse refusal(beast::http::status status, std::string_view title) {
  auto response = make_problem_response(status, title);
  response.keep_alive(false);
  return response;
}

// Asks the client to send its request again shortly.
StringResponse busy(const Request& request) {
  auto response = make_busy_response();
  response.version(request.version());
  response.keep_alive(request.keep_alive());
  return response;
}

// The room the buffer gets while a body arrives: as much as the parser reads at once. The buffer
// reads no more than it has room for, and the parser empties it as it goes, so without this room
// a body arrives 512 bytes at a time, each read a wake-up of its own (measured: a body of 8 MiB
// took 70 ms of CPU so, 10 ms with the room).
constexpr std::uint64_t body_read_size = 64 * 1024;

// How long a body of `bytes` may take at the slowest rate allowed.
std::chrono::milliseconds time_for(std::uint64_t bytes, const ConnectionTimeouts& timeouts) {
  return std::chrono::milliseconds{bytes * 1000 / timeouts.slowest_body_bytes_per_second};
}

}  // namespace

HttpSession::HttpSession(boost::asio::ip::tcp::socket socket,
                         std::shared_ptr<const SessionContext> context, ConnectionPlace place)
    : stream_(std::move(socket)), context_(std::move(context)), place_(std::move(place)) {
  beast::error_code error;
  const auto peer = stream_.socket().remote_endpoint(error);
  if (!error) {
    peer_ = peer.address();
  }
}

void HttpSession::run() {
  // The socket's executor is this session's strand; start there so that no handler of
  // this session ever runs concurrently with another.
  boost::asio::dispatch(stream_.get_executor(),
                        beast::bind_front_handler(&HttpSession::do_read, shared_from_this()));
}

void HttpSession::do_read() {
  parser_.emplace();
  // The parser measures a declared Content-Length against its limit as soon as it reads the
  // header, before the path and the caller are known; their own limit is applied in on_header.
  parser_->body_limit(context_->handler->largest_body_limit());
  stream_.expires_after(context_->timeouts.header);
  beast::http::async_read_header(
      stream_, buffer_, *parser_,
      beast::bind_front_handler(&HttpSession::on_header, shared_from_this()));
}

void HttpSession::on_header(beast::error_code error, std::size_t) {
  if (error) {
    return on_read(error);
  }
  if (parser_->is_done()) {
    return on_read({});
  }
  // The path and the caller decide how large a body may be: a declared length is checked here,
  // before any of the body is held, a chunked body as it arrives.
  const auto limit = context_->handler->body_limit(parser_->get());
  if (parser_->content_length().value_or(0) > limit) {
    return on_read(beast::http::error::body_limit);
  }
  parser_->body_limit(limit);
  const auto expected = parser_->content_length().value_or(limit);
  body_deadline_ = std::chrono::steady_clock::now() + context_->timeouts.body_silence +
                   time_for(expected, context_->timeouts);
  buffer_.reserve(static_cast<std::size_t>(std::min(expected, body_read_size)));
  read_body();
}

void HttpSession::read_body() {
  if (parser_->is_done()) {
    // An idle connection keeps no room for bodies.
    buffer_.shrink_to_fit();
    return on_read({});
  }
  // Each part of the body must follow the last within the silence allowed, and all of it
  // arrive by its deadline.
  stream_.expires_at(
      std::min(std::chrono::steady_clock::now() + context_->timeouts.body_silence, body_deadline_));
  beast::http::async_read_some(
      stream_, buffer_, *parser_,
      beast::bind_front_handler(&HttpSession::on_body_part, shared_from_this()));
}

void HttpSession::on_body_part(beast::error_code error, std::size_t) {
  if (error) {
    return on_read(error);
  }
  read_body();
}

void HttpSession::on_read(beast::error_code error) {
  if (error == beast::http::error::end_of_stream) {
    return do_close();
  }
  if (error == beast::http::error::body_limit) {
    return do_write(refusal(beast::http::status::payload_too_large, "Request body too large"));
  }
  if (is_parse_error(error)) {
    return do_write(refusal(beast::http::status::bad_request, "Malformed request"));
  }
  if (error) {
    // The connection failed or timed out; there is nobody left to answer.
    return;
  }
  if (beast::websocket::is_upgrade(parser_->get())) {
    return on_upgrade_request();
  }
  answer();
}

void HttpSession::on_upgrade_request() {
  auto answer = context_->handler->upgrade(parser_->get());
  if (auto* taker = std::get_if<ConnectionTaker>(&answer)) {
    // The connection leaves this session, which ends when this handler returns.
    return (*taker)(std::move(stream_), parser_->release(), std::move(place_));
  }
  do_write(std::get<StringResponse>(std::move(answer)));
}

void HttpSession::answer() {
  if (context_->handler->effort(parser_->get()) == Effort::heavy) {
    return hand_over();
  }
  do_write(context_->handler->handle(parser_->get(), client_address()));
}

std::string HttpSession::client_address() const {
  return peer_ ? context_->trusted_proxies.client_of(parser_->get(), *peer_) : std::string();
}

void HttpSession::hand_over() {
  // Nothing else of this session runs until the answer comes back to its strand, so the pool's
  // thread has the request to itself.
  const bool taken = context_->heavy_work.offer([self = shared_from_this()] {
    auto response = self->context_->handler->handle(self->parser_->get(), self->client_address());
    boost::asio::post(
        self->stream_.get_executor(),
        [self, response = std::move(response)]() mutable { self->do_write(std::move(response)); });
  });
  if (!taken) {
    do_write(busy(parser_->get()));
  }
}

void HttpSession::do_write(Response response) {
  response_ = std::move(response);
  std::visit(
      [this](auto& message) {
        stream_.expires_after(context_->timeouts.write);
        beast::http::async_write(stream_, message,
                                 beast::bind_front_handler(&HttpSession::on_write,
                                                           shared_from_this(), message.need_eof()));
      },
      response_);
}

void HttpSession::on_write(bool close, beast::error_code error, std::size_t) {
  if (error) {
    return;
  }
  if (close) {
    return do_close();
  }
  do_read();
}

void HttpSession::do_close() {
  // Only the sending side is shut so that the client reads the whole answer before the
  // socket closes when this session ends.
  beast::error_code ignored;
  stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
}

}  // namespace corvane::service::http
