#include "http_client.hpp"

#include <boost/asio/write.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace corvane::service::test_support {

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
    request.prepare_payload();
  }
  // Given headers come last, so that a test can send another content type.
  for (const auto& [name, value] : headers) {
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
  beast::http::read(stream_, buffer_, parser);
  return parser.release();
}

bool Client::closed_by_server() {
  char byte = 0;
  beast::error_code error;
  stream_.socket().read_some(boost::asio::buffer(&byte, 1), error);
  return error == boost::asio::error::eof;
}

nlohmann::json json_of(const ClientResponse& response) {
  return nlohmann::json::parse(response.body());
}

}  // namespace corvane::service::test_support
