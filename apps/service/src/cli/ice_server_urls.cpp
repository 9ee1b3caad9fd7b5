/*
 * Checks the form of STUN and TURN URLs without contacting or resolving a host. The URL is cut
 * into scheme, host with optional port, and query; the caller's lists decide the first and last,
 * and is_host_and_port judges the middle.
 */
#include "cli/ice_server_urls.hpp"

#include <algorithm>
#include <boost/asio/ip/address_v6.hpp>
#include <cctype>
#include <cstdint>
#include <string>

#include "cli/number_text.hpp"

namespace corvane::service::cli {

bool is_host_and_port(std::string_view text) {
  std::string_view rest;
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) {
      return false;
    }
    boost::system::error_code error;
    // Parsed only for its error; the address itself is dropped.
    boost::asio::ip::make_address_v6(std::string(text.substr(1, close - 1)), error);
    if (error) {
      return false;
    }
    rest = text.substr(close + 1);
  } else {
    const auto host = text.substr(0, text.find(':'));
    const auto is_name_character = [](char character) {
      return std::isalnum(static_cast<unsigned char>(character)) != 0 || character == '.' ||
             character == '-';
    };
    if (host.empty() || !std::ranges::all_of(host, is_name_character)) {
      return false;
    }
    rest = text.substr(host.size());
  }
  // Port 0 and unreadable ports both become 0 and fail, so "a:" is refused while "a" passes.
  return rest.empty() ||
         (rest.starts_with(':') && parse_number<std::uint16_t>(rest.substr(1)).value_or(0) != 0);
}

bool is_ice_server_url(std::string_view url, std::initializer_list<std::string_view> schemes,
                       std::initializer_list<std::string_view> queries) {
  const auto colon = url.find(':');
  // A missing '?' becomes the end of the text, giving an empty query. In
  // "turn:a:3478?transport=udp" the colon is at 4 and '?' at 11, leaving "a:3478".
  const auto question = std::min(url.find('?'), url.size());
  return colon < question && std::ranges::find(schemes, url.substr(0, colon)) != schemes.end() &&
         std::ranges::find(queries, url.substr(question)) != queries.end() &&
         is_host_and_port(url.substr(colon + 1, question - colon - 1));
}

}  // namespace corvane::service::cli
