#pragma once

#include <boost/beast/core/tcp_stream.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "http/cors.hpp"
#include "http/message.hpp"
#include "http/router.hpp"
#include "http/static_files.hpp"

namespace corvane::service::http {

// Takes over the connection of an accepted WebSocket upgrade request.
using ConnectionTaker = std::move_only_function<void(beast::tcp_stream stream, Request request)>;

// The answer to a WebSocket upgrade request: a refusal sent over HTTP, or who takes it over.
using UpgradeAnswer = std::variant<StringResponse, ConnectionTaker>;

// Decides on the WebSocket upgrade requests to one path; a Refusal it throws is answered as its
// problem record.
using UpgradeHandler = std::function<UpgradeAnswer(const Request& request)>;

// Upgrade handlers by the exact path they serve.
using UpgradeHandlers = std::map<std::string, UpgradeHandler, std::less<>>;

// The request bodies allowed beyond the usual 1 MiB, by the exact path that takes them.
using LargeBodies = std::map<std::string, std::uint64_t, std::less<>>;

// Sends paths under the routed prefixes (such as /api) to the router, answering cross-origin
// requests there, WebSocket upgrade requests to the handler of their path, and everything else
// to the interface files.
class RequestHandler {
 public:
  RequestHandler(Router router, std::vector<std::string> routed_prefixes, CorsPolicy cors,
                 std::optional<StaticFiles> interface_files, UpgradeHandlers upgrades = {},
                 LargeBodies large_bodies = {});

  // The largest body a request to `target` may carry; checked once its header has arrived.
  std::uint64_t body_limit(std::string_view target) const;
  // The largest body any request may carry, which holds until the header names the path.
  std::uint64_t largest_body_limit() const;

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
  LargeBodies large_bodies_;
};

}  // namespace corvane::service::http
