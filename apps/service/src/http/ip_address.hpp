#pragma once

#include <boost/asio/ip/address.hpp>

namespace corvane::service::http {

// An IPv4 address written as IPv6 ("::ffff:127.0.0.1"), as a socket that listens on both
// reports one, as itself; any other address as it is.
inline boost::asio::ip::address unmapped(const boost::asio::ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
  }
  return address;
}

}  // namespace corvane::service::http
