#include "hub/hub_connection.hpp"

#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <exception>
#include <iostream>
#include <utility>
#include <variant>

namespace corvane::service::hub {
namespace {

namespace websocket = beast::websocket;
using Clock = std::chrono::steady_clock;

// A signalling payload may hold 64 KiB, and escaping it as a JSON string inside the record can
// nearly double it, since an offer has a quote or a line break every few characters. A quarter
// megabyte leaves room for that and the record around it, and bounds what one message (or one
// record spread over several) can make the service hold.
constexpr std::size_t largest_message = 256 * 1024;
// Records queued for a client that reads nothing would grow without end while events keep
// coming; past this the client is cut off instead.
constexpr std::size_t largest_backlog = 1024 * 1024;

constexpr std::string_view no_streaming = "This hub offers no streaming methods.";

template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

std::string closed_with_error(std::string_view reason) {
  return write_close("Connection closed with an error. " + std::string(reason));
}

}  // namespace

HubConnection::HubConnection(beast::tcp_stream stream, ConnectionRegistry::Claim claim,
                             HubMethods& methods, HubTimeouts timeouts, http::ConnectionPlace place)
    : websocket_(std::move(stream)),
      claim_(std::move(claim)),
      methods_(methods),
      timeouts_(timeouts),
      records_(largest_message),
      deadline_timer_(websocket_.get_executor()),
      ping_timer_(websocket_.get_executor()),
      place_(std::move(place)) {}

void HubConnection::run(const http::Request& upgrade_request) {
  // The hub keeps time itself (handshake, keep-alive, client time-out), so the stream's own timer
  // left over from reading the request goes, and the WebSocket sends no pings of its own; only
  // its opening and closing handshakes are bounded by it.
  beast::get_lowest_layer(websocket_).expires_never();
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = timeouts_.client;
  timeout.idle_timeout = websocket::stream_base::none();
  timeout.keep_alive_pings = false;
  websocket_.set_option(timeout);
  websocket_.read_message_max(largest_message);
  // The client's JSON protocol reads text messages only.
  websocket_.text(true);
  websocket_.async_accept(upgrade_request,
                          beast::bind_front_handler(&HubConnection::on_accept, shared_from_this()));
}

void HubConnection::send(std::shared_ptr<const std::string> record) {
  boost::asio::post(websocket_.get_executor(),
                    [self = shared_from_this(), record = std::move(record)]() mutable {
                      self->enqueue(std::move(record));
                    });
}

void HubConnection::close_to_reconnect(std::string_view error) {
  boost::asio::post(websocket_.get_executor(),
                    [self = shared_from_this(), record = write_close(error, true)]() mutable {
                      self->close(std::move(record));
                    });
}

void HubConnection::on_accept(beast::error_code error) {
  if (error) {
    return;
  }
  enter(State::handshaking);
  last_received_ = state_since_;
  watch_deadline();
  do_read();
}

void HubConnection::do_read() {
  websocket_.async_read(read_buffer_,
                        beast::bind_front_handler(&HubConnection::on_read, shared_from_this()));
}

void HubConnection::on_read(beast::error_code error, std::size_t) {
  if (error) {
    // The client closed, the connection failed, or it was cut: nothing more can be read.
    return end();
  }
  last_received_ = Clock::now();
  const std::string_view text(static_cast<const char*>(read_buffer_.data().data()),
                              read_buffer_.size());
  if (auto records = records_.read(text); !records) {
    close(closed_with_error(records.error()));
  } else {
    for (const auto& record : *records) {
      if (state_ != State::handshaking && state_ != State::open) {
        break;
      }
      on_record(record);
    }
  }
  read_buffer_.consume(read_buffer_.size());
  // Reading goes on while closing, since the WebSocket's closing handshake arrives that way.
  if (state_ != State::ended) {
    do_read();
  }
}

void HubConnection::on_record(std::string_view record) {
  if (state_ == State::handshaking) {
    return on_handshake(record);
  }
  const auto message = parse_message(record);
  if (!message) {
    return close(closed_with_error(message.error()));
  }
  on_message(*message);
}

void HubConnection::on_handshake(std::string_view record) {
  if (const auto accepted = check_handshake(record); !accepted) {
    return close(write_handshake_error(accepted.error()));
  }
  enter(State::open);
  // Events sent from now on reach the connection through its strand, and so only after the
  // handshake answer: before it the client takes no record.
  const auto ending = claim_.open(weak_from_this());
  enqueue(write_handshake_response());
  if (ending) {
    // The sign-in ended or the access token lapsed while the client was on its way here.
    return close(write_close(*ending, true));
  }
  watch_deadline();
  wait_to_ping();
}

void HubConnection::on_message(const HubMessage& message) {
  std::visit(Overloaded{
                 [this](const Invocation& invocation) { on_invocation(invocation); },
                 [this](const StreamInvocation& invocation) {
                   enqueue(write_completion_error(invocation.invocation_id, no_streaming));
                 },
                 [this](const Close&) { close(std::nullopt); },
                 // A ping only shows that the client lives; no invocation of this hub waits
                 // for completions, stream items or cancellations, and unknown types are
                 // ignored.
                 [](const auto&) {},
             },
             message);
}

void HubConnection::on_invocation(const Invocation& invocation) {
  const auto outcome = invoke(invocation);
  // Without an invocation ID the client awaits nothing, and an answer would break its protocol.
  if (!invocation.invocation_id) {
    return;
  }
  const auto& id = *invocation.invocation_id;
  enqueue(!outcome             ? write_completion_error(id, outcome.error())
          : outcome->is_null() ? write_completion(id)
                               : write_completion(id, *outcome));
}

std::expected<nlohmann::json, std::string> HubConnection::invoke(const Invocation& invocation) {
  if (!invocation.stream_ids.empty()) {
    return std::unexpected(std::string(no_streaming));
  }
  try {
    return methods_.invoke(claim_.user_id(), invocation.target, invocation.arguments);
  } catch (const std::exception& failure) {
    // The arguments stay out of the log: they may carry what the users exchange.
    std::cerr << "hub method '" << invocation.target << "' failed on connection "
              << claim_.connection_id() << ": " << failure.what() << '\n';
    return std::unexpected("An unexpected error occurred invoking '" + invocation.target +
                           "' on the server.");
  }
}

void HubConnection::enqueue(std::string record) {
  enqueue(std::make_shared<const std::string>(std::move(record)));
}

void HubConnection::enqueue(std::shared_ptr<const std::string> record) {
  // Nothing may follow the last record of a closing connection.
  if (state_ == State::closing || state_ == State::ended) {
    return;
  }
  queued_bytes_ += record->size();
  queue_.push_back(std::move(record));
  last_sent_ = Clock::now();
  if (queued_bytes_ > largest_backlog) {
    return end();
  }
  if (queue_.size() == 1) {
    do_write();
  }
}

void HubConnection::do_write() {
  websocket_.async_write(boost::asio::buffer(*queue_.front()),
                         beast::bind_front_handler(&HubConnection::on_write, shared_from_this()));
}

void HubConnection::on_write(beast::error_code error, std::size_t) {
  if (error) {
    return end();
  }
  if (state_ == State::ended) {
    return;
  }
  queued_bytes_ -= queue_.front()->size();
  queue_.pop_front();
  if (!queue_.empty()) {
    return do_write();
  }
  if (state_ == State::closing) {
    close_websocket();
  }
}

void HubConnection::close(std::optional<std::string> last_record) {
  if (state_ == State::closing || state_ == State::ended) {
    return;
  }
  if (last_record) {
    enqueue(std::move(*last_record));
    if (state_ == State::ended) {
      return;
    }
  }
  enter(State::closing);
  ping_timer_.cancel();
  watch_deadline();
  if (queue_.empty()) {
    close_websocket();
  }
}

void HubConnection::close_websocket() {
  websocket_.async_close(websocket::close_code::normal,
                         beast::bind_front_handler(&HubConnection::on_close, shared_from_this()));
}

void HubConnection::on_close(beast::error_code) { end(); }

void HubConnection::end() {
  state_ = State::ended;
  deadline_timer_.cancel();
  ping_timer_.cancel();
  // Pending reads and writes complete at once, and with the last of them the connection goes.
  beast::get_lowest_layer(websocket_).close();
}

void HubConnection::enter(State state) {
  state_ = state;
  state_since_ = Clock::now();
}

Clock::time_point HubConnection::deadline() const {
  switch (state_) {
    case State::handshaking:
      return state_since_ + timeouts_.handshake;
    case State::open:
      return last_received_ + timeouts_.client;
    default:
      // A closing client has as long to finish as it may otherwise stay silent.
      return state_since_ + timeouts_.client;
  }
}

void HubConnection::watch_deadline() {
  // Setting the time cancels the wait already pending, whose handler then does nothing.
  deadline_timer_.expires_at(deadline());
  deadline_timer_.async_wait(
      beast::bind_front_handler(&HubConnection::on_deadline, shared_from_this()));
}

void HubConnection::on_deadline(beast::error_code error) {
  if (error || state_ == State::ended) {
    return;
  }
  if (Clock::now() < deadline()) {
    return watch_deadline();
  }
  switch (state_) {
    case State::handshaking:
      return close(write_handshake_error("Handshake was canceled."));
    case State::open:
      // The client may only have stalled for a while, so it may reconnect.
      return close(write_close("No message arrived from the client in time.", true));
    default:
      return end();
  }
}

void HubConnection::wait_to_ping() {
  ping_timer_.expires_at(last_sent_ + timeouts_.keep_alive);
  ping_timer_.async_wait(
      beast::bind_front_handler(&HubConnection::on_ping_due, shared_from_this()));
}

void HubConnection::on_ping_due(beast::error_code error) {
  if (error || state_ != State::open) {
    return;
  }
  if (Clock::now() >= last_sent_ + timeouts_.keep_alive) {
    enqueue(write_ping());
  }
  if (state_ == State::open) {
    wait_to_ping();
  }
}

}  // namespace corvane::service::hub
