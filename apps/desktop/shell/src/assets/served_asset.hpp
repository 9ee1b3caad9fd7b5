#pragma once

#include <string>
#include <string_view>

namespace corvane::assets {

/// One answer of the embedded interface, ready to hand to the web view.
struct ServedAsset {
  std::string bytes;
  std::string_view media_type;
  /// The Content-Security-Policy header value; empty for everything but HTML.
  std::string_view content_security_policy;
};

}  // namespace corvane::assets
