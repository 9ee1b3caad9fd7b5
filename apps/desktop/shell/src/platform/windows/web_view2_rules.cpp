/*
 * Decides what the embedded page may load, show and do, with the same origin test behind each of
 * the three answers. The functions keep no state, so each answer follows from the arguments and,
 * for resources, from what `serve` returns.
 */
#include "platform/windows/web_view2_rules.hpp"

#include "platform/windows/wide_text.hpp"
#include "web/web_address.hpp"

namespace corvane::platform::windows {

ResourceAnswer answer_resource_request(
    std::string_view address, std::string_view origin,
    const std::function<WebResponse(std::string_view path)>& serve) {
  if (!web::is_within_origin(address, origin)) {
    return {.status = 404, .reason = L"Not Found", .headers = {}, .body = {}};
  }
  // The origin check above must come first: cutting off `origin.size()` characters only yields a
  // path when the address begins with the origin.
  WebResponse response = serve(address.substr(origin.size()));
  std::string headers;
  for (const auto& [name, value] : response_headers(response)) {
    // The separator goes before each header but the first, so two headers give "A: 1\r\nB: 2" with
    // no trailing line break.
    headers.append(headers.empty() ? "" : "\r\n").append(name).append(": ").append(value);
  }
  return {.status = 200,
          .reason = L"OK",
          .headers = to_wide(headers),
          .body = std::move(response.bytes)};
}

bool keeps_navigation(std::string_view address, std::string_view origin) {
  constexpr std::string_view kBlobScheme = "blob:";
  if (address.starts_with(kBlobScheme)) {
    // A blob address carries its creator's origin after the five characters of "blob:", so the
    // rest can take the ordinary origin test.
    address.remove_prefix(kBlobScheme.size());
  }
  return web::is_within_origin(address, origin);
}

bool allows_permission(std::string_view address, std::string_view origin,
                       COREWEBVIEW2_PERMISSION_KIND kind) {
  return web::is_within_origin(address, origin) &&
         (kind == COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ ||
          kind == COREWEBVIEW2_PERMISSION_KIND_MULTIPLE_AUTOMATIC_DOWNLOADS);
}

}  // namespace corvane::platform::windows
