#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_client.hpp"
#include "hub/hub_protocol.hpp"

namespace corvane::service::test_support {

// One WebSocket to the hub under test, speaking records as the application's hub client does.
// Calls block; a receive that sees nothing for 10 s throws rather than hang the test.
class HubClient {
 public:
  // Connects to `endpoint`. With `receive_buffer_bytes` the socket's receive buffer is fixed at
  // about that size, so that the service's writes stall soon once the client stops reading.
  explicit HubClient(const boost::asio::ip::tcp::endpoint& endpoint,
                     std::optional<int> receive_buffer_bytes = std::nullopt);

  // Asks for the WebSocket at `target`; the service's HTTP answer, 101 when it accepted.
  ClientResponse open(std::string_view target, const std::vector<Header>& headers = {});

  // Sends `text` as one WebSocket text message.
  void send(std::string_view text);

  // The next record, without its separator; nothing once the service has ended the connection.
  std::optional<std::string> receive();

  // The next record parsed as JSON; null once the service has ended the connection.
  nlohmann::json receive_json();

 private:
  boost::asio::io_context io_context_;
  beast::websocket::stream<beast::tcp_stream> websocket_;
  beast::flat_buffer buffer_;
  service::hub::RecordReader records_;
  std::deque<std::string> received_;
  bool ended_ = false;
};

// Sends the handshake of the JSON protocol, version 1, and expects the service's {}.
void shake_hands(HubClient& client);

}  // namespace corvane::service::test_support
