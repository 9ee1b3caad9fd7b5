#include "http_client.hpp"

#include <boost/asio/write.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <stdexcept>

namespace corvane::service::test_support {
namespace {

// Bounds each wait for the server, so that a server that never answers fails the test rather
// than hang it.
constexpr std::chrono::seconds receive_limit{10};

}  // namespace

Client::Client(const boost::asio::ip::tcp::endpoint& endpoint, const boost::asio::ip::address& from)
    : stream_(io_context_) {
  auto& socket = stream_.socket();
  socket.open(endpoint.protocol());
  socket.bind({from, 0});
  stream_.connect(endpoint);
}

ClientResponse Client::request(beast::http::verb method, std::string_view target,
                               std::optional<std::string> body,
                               const std::vector<Header>& headers) {
  beast::http::request<beast::http::string_body> request{method, target, 11};
  request.set(beast::http::field::host, "127.0.0.1");
  if (body) {
    request.set(beast::http::field::content_type, "application/json");
    request.body() = std::move(*body);
    // Sets the content length from the body, so it must follow the assignment. An empty string
    // still counts as a body; only nullopt skips this.
    request.prepare_payload();
  }
  // Given headers come last, so that a test can send another content type.
  for (const auto& [name, value] : headers) {
    // set replaces a field of the same name, so a name listed twice is sent with its last value
    // only.
    request.set(name, value);
  }
  beast::http::write(stream_, request);
  return receive(method);
}

void Client::send(beast::http::verb method, std::string_view target, bool keep_alive) {
  beast::http::request<beast::http::string_body> request{method, target, 11};
  request.set(beast::http::field::host, "127.0.0.1");
  request.keep_alive(keep_alive);
  beast::http::write(stream_, request);
}

void Client::send_raw(std::string_view bytes) {
  boost::asio::write(stream_, boost::asio::buffer(bytes));
}

ClientResponse Client::receive(beast::http::verb method) {
  beast::http::response_parser<beast::http::string_body> parser;
  // A response to HEAD announces a body length but carries no body.
  parser.skip(method == beast::http::verb::head);
  beast::error_code result;
  stream_.expires_after(receive_limit);
  beast::http::async_read(stream_, buffer_, parser,
                          [&result](beast::error_code error, std::size_t) { result = error; });
  run_until_done(result);
  return parser.release();
}

bool Client::closed_by_server() {
  char byte = 0;
  beast::error_code result;
  stream_.expires_after(receive_limit);
  stream_.async_read_some(boost::asio::buffer(&byte, 1),
                          [&result](beast::error_code error, std::size_t) { result = error; });
  try {
    run_until_done(result);
  } catch (const beast::system_error&) {
    // A reset ends the connection as well as a close does.
  }
  return result == boost::asio::error::eof || result == boost::asio::error::connection_reset;
}

void Client::run_until_done(const beast::error_code& result) {
  io_context_.restart();
  io_context_.run();
  if (result == beast::error::timeout) {
    throw std::runtime_error("nothing arrived from the service within 10 s");
  }
  if (result) {
    throw beast::system_error(result);
  }
}

nlohmann::json json_of(const ClientResponse& response) {
  return nlohmann::json::parse(response.body());
}

}  // namespace corvane::service::test_support
