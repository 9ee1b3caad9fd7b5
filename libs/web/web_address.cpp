/*
 * Reads the scheme and authority off an address as plain text, without a full URL parser.
 * is_https_address builds on web_origin and so refuses whatever that refuses, plus http;
 * is_within_origin compares its two arguments directly.
 */
#include "web/web_address.hpp"

#include <algorithm>

namespace corvane::web {
namespace {

char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Upper case is absent because web_origin lowers the address first; leaving out "@" refuses user
// info before a host.
bool is_authority_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' ||
         c == '[' || c == ']';
}

}  // namespace

std::optional<std::string> web_origin(std::string_view address) {
  std::string lowered(address);
  std::ranges::transform(lowered, lowered.begin(), to_lower);
  const std::string_view text = lowered;
  const auto scheme_end = text.find("://");
  const std::string_view scheme = text.substr(0, scheme_end);
  if (scheme_end == std::string_view::npos || (scheme != "http" && scheme != "https")) {
    return std::nullopt;
  }
  const std::string_view rest = text.substr(scheme_end + 3);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // A port needs a host before it.
  if (authority.empty() || authority.front() == ':' ||
      !std::ranges::all_of(authority, is_authority_character)) {
    return std::nullopt;
  }
  return std::string(scheme) + "://" + std::string(authority);
}

// Letter case counts here. Once the prefix matches, unequal sizes mean that address is longer, so
// the index stays within it.
bool is_within_origin(std::string_view address, std::string_view origin) {
  return address.starts_with(origin) &&
         (address.size() == origin.size() ||
          std::string_view("/?#").find(address[origin.size()]) != std::string_view::npos);
}

bool is_https_address(std::string_view address) {
  const auto origin = web_origin(address);
  return origin && origin->starts_with("https://");
}

}  // namespace corvane::web
