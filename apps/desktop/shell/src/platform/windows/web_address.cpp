/*
 * Takes web addresses apart as plain text, to tell which lie under an origin and which path they
 * name. web_origin produces the lower-case origin that the other two functions expect; they
 * compare byte for byte and normalise neither argument. origin_path checks with is_within_origin
 * before it cuts the origin off.
 */
#include "platform/windows/web_address.hpp"

#include <algorithm>
#include <optional>

namespace corvane::platform::windows {
namespace {

char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (const char lower = to_lower(c); lower >= 'a' && lower <= 'f') {
    return lower - 'a' + 10;
  }
  return std::nullopt;
}

/// Replaces each "%XX" by its byte; a "%" without two hex digits stays as it is.
std::string percent_decoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const auto high = hex_value(text[i + 1]);
      const auto low = hex_value(text[i + 2]);
      if (high && low) {
        // "%2F" gives 2 * 16 + 15 = 47, a slash. The result is not decoded again, so "%252F"
        // becomes "%2F".
        decoded += static_cast<char>(*high * 16 + *low);
        i += 2;
        continue;
      }
    }
    decoded += text[i];
  }
  return decoded;
}

// Upper case is absent because web_origin lowers the text first.
bool is_authority_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' ||
         c == '[' || c == ']';
}

}  // namespace

std::expected<std::string, std::string> web_origin(std::string_view address) {
  std::string lowered(address);
  std::ranges::transform(lowered, lowered.begin(), to_lower);
  const std::string_view text = lowered;
  const auto scheme_end = text.find("://");
  const std::string_view scheme = text.substr(0, scheme_end);
  if (scheme_end == std::string_view::npos || (scheme != "http" && scheme != "https")) {
    return std::unexpected("not an http or https address: " + std::string(address));
  }
  const std::string_view rest = text.substr(scheme_end + 3);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // An "@" is not in the set, so an address with user information is refused.
  if (authority.empty() || !std::ranges::all_of(authority, is_authority_character)) {
    return std::unexpected("not an address with a plain host: " + std::string(address));
  }
  return std::string(scheme) + "://" + std::string(authority);
}

bool is_within_origin(std::string_view address, std::string_view origin) {
  // The sizes are compared first, so the character after the origin is read only when there is
  // one.
  return address.starts_with(origin) &&
         (address.size() == origin.size() ||
          std::string_view("/?#").find(address[origin.size()]) != std::string_view::npos);
}

std::string origin_path(std::string_view address, std::string_view origin) {
  std::string_view path = is_within_origin(address, origin) ? address.substr(origin.size()) : "";
  // Cut before decoding, so an encoded "%3F" stays in the path instead of starting a query.
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty()) {
    return "/";
  }
  return percent_decoded(path);
}

}  // namespace corvane::platform::windows
