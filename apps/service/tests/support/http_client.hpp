#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::service::test_support {

namespace beast = boost::beast;
using ClientResponse = beast::http::response<beast::http::string_body>;
// A header to send: one that Beast names, or any other by its name.
struct Header {
  Header(beast::http::field known, std::string value)
      : name(beast::http::to_string(known)), value(std::move(value)) {}
  Header(std::string name, std::string value) : name(std::move(name)), value(std::move(value)) {}

  std::string name;
  std::string value;
};

// One connection to the server under test; calls block until the server answers, and throw when
// nothing arrives for 10 s.
class Client {
 public:
  // Connects from `from`, one of the loopback addresses, so that a test can stand for several
  // clients; by default the system chooses.
  explicit Client(const boost::asio::ip::tcp::endpoint& endpoint,
                  const boost::asio::ip::address& from = {});

  ClientResponse request(beast::http::verb method, std::string_view target,
                         std::optional<std::string> body = std::nullopt,
                         const std::vector<Header>& headers = {});

  void send(beast::http::verb method, std::string_view target, bool keep_alive = true);
  void send_raw(std::string_view bytes);
  ClientResponse receive(beast::http::verb method = beast::http::verb::get);

  // True once the server has closed its side; blocks until it does or sends more.
  bool closed_by_server();

 private:
  // Runs the pending read; throws when it failed or saw nothing in time.
  void run_until_done(const beast::error_code& result);

  boost::asio::io_context io_context_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
};

// The body of a response parsed as JSON.
nlohmann::json json_of(const ClientResponse& response);

}  // namespace corvane::service::test_support
