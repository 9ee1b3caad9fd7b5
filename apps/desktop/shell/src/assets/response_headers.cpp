/*
 * Builds the header list for one served asset, leaving the policy header out altogether when the
 * asset's policy is empty.
 */
#include "assets/response_headers.hpp"

namespace corvane::assets {

std::vector<ResponseHeader> response_headers(const ServedAsset& asset) {
  std::vector<ResponseHeader> headers{{"Content-Type", asset.media_type},
                                      {"Cache-Control", "no-store"}};
  if (!asset.content_security_policy.empty()) {
    headers.push_back({"Content-Security-Policy", asset.content_security_policy});
  }
  return headers;
}

}  // namespace corvane::assets
