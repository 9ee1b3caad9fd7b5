#pragma once

#include <initializer_list>
#include <string_view>

namespace corvane::service::cli {

// Whether `text` is HOST[:PORT]: HOST a name, an IPv4 address or a bracketed IPv6 address, PORT
// from 1 to 65535.
bool is_host_and_port(std::string_view text);

// Whether `url` names a STUN or TURN server as browsers take it, SCHEME:HOST[:PORT][?QUERY], with
// one of `schemes` and one of `queries` ("" for none).
bool is_ice_server_url(std::string_view url, std::initializer_list<std::string_view> schemes,
                       std::initializer_list<std::string_view> queries);

}  // namespace corvane::service::cli
