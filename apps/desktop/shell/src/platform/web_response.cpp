/*
 * Lists the headers for a response in a fixed order, as views that copy none of the text.
 */
#include "platform/web_response.hpp"

namespace corvane::platform {

std::vector<ResponseHeader> response_headers(const WebResponse& response) {
  std::vector<ResponseHeader> headers{{"Content-Type", response.media_type},
                                      {"Cache-Control", "no-store"}};
  // Without a policy the header is left out, not sent empty.
  if (!response.content_security_policy.empty()) {
    headers.push_back({"Content-Security-Policy", response.content_security_policy});
  }
  return headers;
}

}  // namespace corvane::platform
