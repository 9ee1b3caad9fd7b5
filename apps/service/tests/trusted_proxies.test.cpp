/*
 * Checks which address counts as the client's when requests may pass through known proxies. Each
 * table row gives a connecting peer and its X-Forwarded-For fields; client_of builds the request
 * and asks the shared proxies object, which knows two addresses.
 */
#include "http/trusted_proxies.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace corvane::service::http {
namespace {

using boost::asio::ip::make_address;

// nginx in front of the service, and a second proxy in front of nginx.
const TrustedProxies proxies({make_address("10.0.0.5"), make_address("10.0.0.6")});

std::string client_of(std::string_view peer, const std::vector<std::string_view>& forwarded_for) {
  Request request;
  // Inserting adds a field per entry where setting would replace the last one; the row with two
  // fields depends on it.
  for (const auto field : forwarded_for) {
    request.insert("X-Forwarded-For", field);
  }
  return proxies.client_of(request, make_address(std::string(peer)));
}

TEST(TrustedProxies, BelieveOnlyTheProxiesTheyNameAndNeverTheClient) {
  struct Case {
    std::string_view what;
    std::string_view peer;
    std::vector<std::string_view> forwarded_for;
    std::string_view client;
  };
  for (const auto& [what, peer, forwarded_for, client] : std::vector<Case>{
           {"a client straight", "203.0.113.7", {}, "203.0.113.7"},
           {"a client that claims another address", "203.0.113.7", {"198.51.100.1"}, "203.0.113.7"},
           {"through the proxy", "10.0.0.5", {"203.0.113.7"}, "203.0.113.7"},
           {"through the proxy, the client's own claim before",
            "10.0.0.5",
            {"198.51.100.1, 203.0.113.7"},
            "203.0.113.7"},
           {"through both proxies", "10.0.0.5", {"203.0.113.7, 10.0.0.6"}, "203.0.113.7"},
           {"through both proxies, in two fields",
            "10.0.0.5",
            {"203.0.113.7", "10.0.0.6"},
            "203.0.113.7"},
           {"an IPv6 client", "10.0.0.5", {"2001:db8::7"}, "2001:db8::7"},
           {"the proxy's IPv4 address written as IPv6",
            "::ffff:10.0.0.5",
            {"203.0.113.7"},
            "203.0.113.7"},
           {"the proxy without the field", "10.0.0.5", {}, "10.0.0.5"},
           {"an entry that is no address", "10.0.0.5", {"203.0.113.7, unknown"}, "10.0.0.5"},
           {"no address behind the second proxy", "10.0.0.5", {"bogus, 10.0.0.6"}, "10.0.0.6"},
       }) {
    EXPECT_EQ(client_of(peer, forwarded_for), client) << what;
  }
}

}  // namespace
}  // namespace corvane::service::http
