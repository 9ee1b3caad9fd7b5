#pragma once

#include <span>
#include <string_view>

#include "assets/asset.hpp"
#include "platform/web_response.hpp"

namespace corvane::assets {

/// The Content-Security-Policy of every HTML answer: scripts and fonts from the interface's own
/// origin only, inline styles, images from HTTPS, data and blob addresses, media from blobs (the
/// remote screen), and connections to the command bridge, HTTPS and secure WebSocket endpoints
/// and the local development service.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' https: data: blob:; "
    "media-src 'self' blob:; connect-src 'self' ipc: http://ipc.localhost https: wss: "
    "http://localhost:5080 ws://localhost:5080";

/// The entry of `table` (sorted by path) whose path is exactly `path`; nullptr when none is.
const Asset* find_asset(std::span<const Asset> table, std::string_view path);

/// The answer to a request for `url_path`, a URL path as the web view hands it over
/// (percent-encoded, perhaps with a query or fragment). It never fails: a path that names no
/// file is answered with the entry page, so a reload on any address of the interface starts it.
platform::WebResponse serve_asset(std::span<const Asset> table, std::string_view url_path);

}  // namespace corvane::assets
