#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "http/message.hpp"

namespace corvane::service::http {

// Dispatches requests by exact path and method.
class Router {
 public:
  using Handler = std::function<Response(const Request&)>;

  void add_route(beast::http::verb method, std::string path, Handler handler);

  // Unknown paths are answered 404 and unsupported methods 405, both as problem records.
  Response route(const Request& request) const;

 private:
  struct Route {
    beast::http::verb method;
    Handler handler;
  };

  std::map<std::string, std::vector<Route>, std::less<>> routes_;
};

}  // namespace corvane::service::http
