/*
 * A WebSocket client that exchanges delimited text records with the service. The constructor
 * connects, open performs the upgrade, and sending and receiving come after that. Messages and
 * records need not coincide, so receive splits what arrives and queues the records, handing them
 * out one at a time. Asynchronous steps are run to their end inside each call, so callers see
 * blocking behaviour.
 */
#include "hub_client.hpp"

#include <gtest/gtest.h>

#include <boost/asio/socket_base.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <chrono>
#include <stdexcept>

namespace corvane::service::test_support {
namespace {

constexpr std::chrono::seconds receive_limit{10};
// Far beyond any record the tests exchange.
constexpr std::size_t longest_record = 16 * 1024 * 1024;

}  // namespace

HubClient::HubClient(const boost::asio::ip::tcp::endpoint& endpoint,
                     std::optional<int> receive_buffer_bytes)
    : websocket_(io_context_), records_(longest_record) {
  auto& socket = beast::get_lowest_layer(websocket_).socket();
  socket.open(endpoint.protocol());
  if (receive_buffer_bytes) {
    // Set before connecting, since the window the connection announces depends on it.
    socket.set_option(boost::asio::socket_base::receive_buffer_size(*receive_buffer_bytes));
  }
  socket.connect(endpoint);
  websocket_.read_message_max(longest_record);
}

ClientResponse HubClient::open(std::string_view target, const std::vector<Header>& headers) {
  // The decorator holds headers by reference, which is valid because the handshake finishes within
  // this call.
  websocket_.set_option(
      beast::websocket::stream_base::decorator([&headers](beast::websocket::request_type& request) {
        for (const auto& [name, value] : headers) {
          request.set(name, value);
        }
      }));
  // Asynchronously, since only then does a refusal's answer reach `response`.
  beast::websocket::response_type response;
  // The error is dropped, so a refused upgrade returns normally and the caller has to look at the
  // status of the response.
  websocket_.async_handshake(response, "127.0.0.1", target, [](beast::error_code) {});
  // A context that ran out of work stays stopped, and without the restart a later run would return
  // at once.
  io_context_.restart();
  io_context_.run();
  websocket_.text(true);
  return response;
}

void HubClient::send(std::string_view text) {
  websocket_.write(boost::asio::buffer(text.data(), text.size()));
}

std::optional<std::string> HubClient::receive() {
  while (received_.empty()) {
    if (ended_) {
      return std::nullopt;
    }
    beast::error_code result;
    buffer_.clear();
    // The limit applies to each read, not to the whole call, and a tcp_stream enforces it only for
    // asynchronous operations.
    beast::get_lowest_layer(websocket_).expires_after(receive_limit);
    websocket_.async_read(buffer_,
                          [&result](beast::error_code error, std::size_t) { result = error; });
    io_context_.restart();
    io_context_.run();
    if (result == beast::error::timeout) {
      throw std::runtime_error("nothing arrived from the service within 10 s");
    }
    if (result) {
      // Any error but the timeout counts as the end of the connection; the next pass returns
      // nullopt, and so do later calls, without reading again.
      ended_ = true;
      continue;
    }
    auto records = records_.read(beast::buffers_to_string(buffer_.data()));
    if (!records) {
      throw std::runtime_error(records.error());
    }
    received_.insert(received_.end(), records->begin(), records->end());
  }
  auto record = std::move(received_.front());
  received_.pop_front();
  return record;
}

nlohmann::json HubClient::receive_json() {
  const auto record = receive();
  // A connection that has ended gives a JSON null instead of an exception.
  return record ? nlohmann::json::parse(*record) : nlohmann::json();
}

void shake_hands(HubClient& client) {
  // A raw string knows no escapes, so the byte 0x1e that ends the record comes from an ordinary
  // literal joined to it.
  client.send(R"({"protocol":"json","version":1})"
              "\x1e");
  EXPECT_EQ(client.receive(), "{}");
}

}  // namespace corvane::service::test_support
