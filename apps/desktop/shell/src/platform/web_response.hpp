#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

/// One answer to a request for the application's own origin, ready for the web view to hand to
/// the page.
struct WebResponse {
  std::string bytes;
  std::string_view media_type;
  /// The Content-Security-Policy header value; empty for everything but HTML.
  std::string_view content_security_policy;
};

/// One header of a WebResponse.
struct ResponseHeader {
  std::string_view name;
  std::string_view value;

  friend bool operator==(const ResponseHeader&, const ResponseHeader&) = default;
};

/// The headers that every web view answers `response` with: its media type, no caching (the
/// interface changes with the executable), and its Content-Security-Policy when it has one.
/// The values point into `response`.
std::vector<ResponseHeader> response_headers(const WebResponse& response);

}  // namespace corvane::platform
