#pragma once

#include <boost/beast/core/tcp_stream.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "http/connection_count.hpp"
#include "http/cors.hpp"
#include "http/message.hpp"
#include "http/router.hpp"
#include "http/static_files.hpp"

namespace corvane::service::http {

// Takes over the connection of an accepted WebSocket upgrade request, and with it the
// connection's place, which it holds until the connection closes.
using ConnectionTaker =
    std::move_only_function<void(beast::tcp_stream stream, Request request, ConnectionPlace place)>;

// The answer to a WebSocket upgrade request: a refusal sent over HTTP, or who takes it over.
using UpgradeAnswer = std::variant<StringResponse, ConnectionTaker>;

// Decides on the WebSocket upgrade requests to one path; a Refusal it throws is answered as its
// problem record.
using UpgradeHandler = std::function<UpgradeAnswer(const Request& request)>;

// Upgrade handlers by the exact path they serve.
using UpgradeHandlers = std::map<std::string, UpgradeHandler, std::less<>>;

// The request bodies allowed beyond the usual 1 MiB, by the exact path that takes them.
using LargeBodies = std::map<std::string, std::uint64_t, std::less<>>;

// How large a request's body may be. A body is held whole in memory before its endpoint runs, so
// a caller who is not signed in may send only as much as signing in takes; a signed-in caller
// may send the usual 1 MiB, and to the paths that take more, what they take.
struct BodyLimits {
  LargeBodies large_bodies{};
  // Whether an Authorization header's value signs its caller in; nobody is signed in without it.
  std::function<bool(std::string_view authorization)> signs_in{};
};

// Sends paths under the routed prefixes (such as /api) to the router, answering cross-origin
// requests there, WebSocket upgrade requests to the handler of their path, and everything else
// to the interface files.
class RequestHandler {
 public:
  RequestHandler(Router router, std::vector<std::string> routed_prefixes, CorsPolicy cors,
                 std::optional<StaticFiles> interface_files, UpgradeHandlers upgrades = {},
                 BodyLimits body_limits = {});

  // The largest body the request of this header may carry; checked once the header has arrived.
  std::uint64_t body_limit(const beast::http::request_header<>& header) const;
  // The largest body any request may carry, which holds until the header has arrived.
  std::uint64_t largest_body_limit() const;

  // How much work answering the request takes.
  Effort effort(const Request& request) const;

  // The response matches the request's HTTP version and keep-alive wish; a HEAD
  // request gets the headers of the corresponding GET without the body.
  // `client_address` is the IP address the request came from, for limits per address; empty
  // when it did not come over the network.
  Response handle(const Request& request, std::string client_address = {}) const;

  // The answer to a WebSocket upgrade request; 404 when no handler serves its path.
  UpgradeAnswer upgrade(const Request& request) const;

 private:
  Response dispatch(const Request& request, std::string client_address) const;
  UpgradeAnswer decide_upgrade(const Request& request) const;
  bool routed(std::string_view path) const;

  Router router_;
  std::vector<std::string> routed_prefixes_;
  CorsPolicy cors_;
  std::optional<StaticFiles> interface_files_;
  UpgradeHandlers upgrades_;
  BodyLimits body_limits_;
};

}  // namespace corvane::service::http
