#pragma once

#include <boost/asio/ip/address.hpp>
#include <string>
#include <vector>

#include "http/message.hpp"

namespace corvane::service::http {

// Where a request came from, for the limits per address. Behind a reverse proxy every request
// arrives from the proxy, which names the client in X-Forwarded-For: each proxy on the way
// appends the address it took the request from. Only the proxies the operator names are
// believed, so a client cannot choose the address it is counted as.
class TrustedProxies {
 public:
  explicit TrustedProxies(std::vector<boost::asio::ip::address> proxies = {});

  // The peer's address; when the peer is a trusted proxy, the address X-Forwarded-For names
  // nearest to it that is not another trusted proxy. An entry that is no address ends the
  // walk at the proxy that wrote it.
  std::string client_of(const Request& request, const boost::asio::ip::address& peer) const;

 private:
  bool trusted(const boost::asio::ip::address& address) const;

  std::vector<boost::asio::ip::address> proxies_;
};

}  // namespace corvane::service::http
