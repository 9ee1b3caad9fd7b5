/*
 * Works out which address a request is counted under. The peer is the starting point, and the
 * forwarded list is read only when that peer is a configured proxy. Proxies and the addresses
 * checked against them go through the same unmapped conversion, so they are compared in one form.
 */
#include "http/trusted_proxies.hpp"

#include <algorithm>
#include <boost/algorithm/string/trim.hpp>
#include <ranges>
#include <string_view>
#include <utility>

#include "http/ip_address.hpp"

namespace corvane::service::http {
namespace {

// Beast names no field for it.
constexpr std::string_view forwarded_for = "X-Forwarded-For";

}  // namespace

TrustedProxies::TrustedProxies(std::vector<boost::asio::ip::address> proxies)
    : proxies_(std::move(proxies)) {
  std::ranges::transform(proxies_, proxies_.begin(), unmapped);
}

std::string TrustedProxies::client_of(const Request& request,
                                      const boost::asio::ip::address& peer) const {
  if (!trusted(peer)) {
    return peer.to_string();
  }
  // Every X-Forwarded-For field, in order, makes one list.
  std::vector<std::string> hops;
  const auto [first, last] = request.equal_range(forwarded_for);
  for (const auto& field : std::ranges::subrange(first, last)) {
    for (const auto hop : std::views::split(std::string_view(field.value()), ',')) {
      hops.push_back(boost::algorithm::trim_copy(std::string(hop.begin(), hop.end())));
    }
  }
  // Walks from the nearest hop outwards. With peer P and proxy Q trusted, the list "A, B, Q"
  // passes Q and stops at B; A is never read, since only B vouches for it. Without any entries the
  // peer remains the answer, and if all hops are trusted the leftmost one is.
  auto client = peer;
  for (const auto& hop : std::views::reverse(hops)) {
    boost::system::error_code error;
    const auto address = boost::asio::ip::make_address(hop, error);
    if (error) {
      break;
    }
    client = address;
    if (!trusted(client)) {
      break;
    }
  }
  return client.to_string();
}

bool TrustedProxies::trusted(const boost::asio::ip::address& address) const {
  return std::ranges::find(proxies_, unmapped(address)) != proxies_.end();
}

}  // namespace corvane::service::http
