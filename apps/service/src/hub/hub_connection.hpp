#pragma once

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "http/connection_count.hpp"
#include "http/message.hpp"
#include "hub/connection_registry.hpp"
#include "hub/hub_methods.hpp"
#include "hub/hub_protocol.hpp"
#include "hub/hub_timeouts.hpp"

namespace corvane::service::hub {

namespace beast = boost::beast;

// One client's WebSocket to the hub: the handshake, then its invocations answered and events
// sent to it. Every pending operation holds a shared_ptr to the connection, which ends with the
// last one; all its work runs on the strand of its socket.
class HubConnection : public std::enable_shared_from_this<HubConnection> {
 public:
  // `methods` outlives the connection, which holds `place` among the service's connections until
  // it ends.
  HubConnection(beast::tcp_stream stream, ConnectionRegistry::Claim claim, HubMethods& methods,
                HubTimeouts timeouts, http::ConnectionPlace place);

  // Accepts the WebSocket that `upgrade_request` asks for and starts reading.
  void run(const http::Request& upgrade_request);

  // Queues a complete record for the client; callable from any thread.
  void send(std::shared_ptr<const std::string> record);

  // Closes the connection with `error` after the records already queued, and lets the client
  // reconnect; callable from any thread.
  void close_to_reconnect(std::string_view error);

 private:
  enum class State { handshaking, open, closing, ended };

  void on_accept(beast::error_code error);
  void do_read();
  void on_read(beast::error_code error, std::size_t bytes_transferred);
  void on_record(std::string_view record);
  void on_handshake(std::string_view record);
  void on_message(const HubMessage& message);
  void on_invocation(const Invocation& invocation);
  // The method's result (null for none), or the text the invocation fails with.
  std::expected<nlohmann::json, std::string> invoke(const Invocation& invocation);

  void enqueue(std::string record);
  void enqueue(std::shared_ptr<const std::string> record);
  void do_write();
  void on_write(beast::error_code error, std::size_t bytes_transferred);

  // Sends `last_record`, if any, and then closes the WebSocket.
  void close(std::optional<std::string> last_record);
  void close_websocket();
  void on_close(beast::error_code error);
  // Cuts the connection at once.
  void end();

  void enter(State state);
  // When the handshake's time, the client's silence or the closing runs out, by state.
  std::chrono::steady_clock::time_point deadline() const;
  void watch_deadline();
  void on_deadline(beast::error_code error);
  void wait_to_ping();
  void on_ping_due(beast::error_code error);

  beast::websocket::stream<beast::tcp_stream> websocket_;
  ConnectionRegistry::Claim claim_;
  HubMethods& methods_;
  HubTimeouts timeouts_;
  State state_ = State::handshaking;
  beast::flat_buffer read_buffer_;
  RecordReader records_;
  // The front record is being written; exactly one write is in flight while the queue is not
  // empty.
  std::deque<std::shared_ptr<const std::string>> queue_;
  std::size_t queued_bytes_ = 0;
  boost::asio::steady_timer deadline_timer_;
  boost::asio::steady_timer ping_timer_;
  std::chrono::steady_clock::time_point state_since_;
  std::chrono::steady_clock::time_point last_received_;
  std::chrono::steady_clock::time_point last_sent_;
  http::ConnectionPlace place_;
};

}  // namespace corvane::service::hub
