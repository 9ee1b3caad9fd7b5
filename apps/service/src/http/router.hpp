#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/message.hpp"

namespace corvane::service::http {

// The values of a route's "{name}" segments, percent-decoded, and the address of the client
// the request came from.
class PathParameters {
 public:
  void add(std::string_view name, std::string value) {
    values_.emplace_back(name, std::move(value));
  }

  // The value of the segment called `name`; the route's pattern guarantees it exists.
  const std::string& operator[](std::string_view name) const;

  // The client's IP address as text; empty when the request did not come over the network.
  const std::string& client_address() const { return client_address_; }
  void set_client_address(std::string address) { client_address_ = std::move(address); }

 private:
  std::vector<std::pair<std::string_view, std::string>> values_;
  std::string client_address_;
};

// How much work a route's answer takes. A heavy one (a password hash, say) takes so much CPU that
// it is answered on the threads of HeavyWork, away from the network threads.
enum class Effort { light, heavy };

// Dispatches requests by method and path pattern ("/api/v1/devices/{id}/heartbeat"). A segment
// written out beats a parameter, so "/sessions/incoming" wins over "/sessions/{id}".
class Router {
 public:
  using Handler = std::function<Response(const Request&, const PathParameters&)>;

  void add_route(beast::http::verb method, std::string_view pattern, Handler handler,
                 Effort effort = Effort::light);

  // The effort of the route that answers `request`; light for requests that no route takes.
  Effort effort(const Request& request) const;

  // Unknown paths are answered 404 and unsupported methods 405, and a handler's Refusal its
  // problem record; any other failure of a handler is a 500 that names nothing internal.
  Response route(const Request& request, std::string client_address = {}) const;

 private:
  struct Route {
    beast::http::verb method;
    Handler handler;
    Effort effort;
  };
  struct Pattern {
    // Segments in order; a parameter is kept with its braces.
    std::vector<std::string> segments;
    std::vector<Route> routes;
  };

  const Pattern* match(std::string_view path, PathParameters& parameters) const;

  std::vector<Pattern> patterns_;
};

}  // namespace corvane::service::http
