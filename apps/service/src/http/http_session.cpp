#include "http/http_session.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include "http/problem.hpp"

namespace corvane::service::http {
namespace {

// Bounds how long a client may take to send a request or accept a response, and how
// long an idle keep-alive connection stays open.
constexpr std::chrono::seconds io_timeout{30};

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

}  // namespace

HttpSession::HttpSession(boost::asio::ip::tcp::socket socket,
                         std::shared_ptr<const RequestHandler> handler)
    : stream_(std::move(socket)), handler_(std::move(handler)) {
  beast::error_code error;
  const auto peer = stream_.socket().remote_endpoint(error);
  if (!error) {
    client_address_ = peer.address().to_string();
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
  // header, before the path is known; the path's own limit is applied in on_header.
  parser_->body_limit(handler_->largest_body_limit());
  stream_.expires_after(io_timeout);
  beast::http::async_read_header(
      stream_, buffer_, *parser_,
      beast::bind_front_handler(&HttpSession::on_header, shared_from_this()));
}

void HttpSession::on_header(beast::error_code error, std::size_t) {
  if (error) {
    return on_read(error, 0);
  }
  // The path decides how large a body may be: a declared length is checked here, a chunked body
  // as it arrives.
  const auto limit = handler_->body_limit(parser_->get().target());
  if (parser_->content_length().value_or(0) > limit) {
    return on_read(beast::http::error::body_limit, 0);
  }
  parser_->body_limit(limit);
  beast::http::async_read(stream_, buffer_, *parser_,
                          beast::bind_front_handler(&HttpSession::on_read, shared_from_this()));
}

void HttpSession::on_read(beast::error_code error, std::size_t) {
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
  do_write(handler_->handle(parser_->get(), client_address_));
}

void HttpSession::on_upgrade_request() {
  auto answer = handler_->upgrade(parser_->get());
  if (auto* taker = std::get_if<ConnectionTaker>(&answer)) {
    // The connection leaves this session, which ends when this handler returns.
    return (*taker)(std::move(stream_), parser_->release());
  }
  do_write(std::get<StringResponse>(std::move(answer)));
}

void HttpSession::do_write(Response response) {
  response_ = std::move(response);
  std::visit(
      [this](auto& message) {
        stream_.expires_after(io_timeout);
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
