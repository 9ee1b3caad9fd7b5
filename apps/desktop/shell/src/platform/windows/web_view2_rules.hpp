#pragma once

#include <WebView2.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/web_response.hpp"

namespace corvane::platform::windows {

/// The WebView2 host's answer to a request for an address of the embedded origin, ready for
/// CreateWebResourceResponse.
struct ResourceAnswer {
  int status = 0;
  std::wstring reason;
  /// "Name: value" lines joined by CR LF.
  std::wstring headers;
  std::string body;
};

/// Serves `address` from `serve` when it lies within `origin` (the part after the origin, as the
/// web view writes it, is what `serve` reads); any other address is answered 404, never left to
/// go on to the network.
ResourceAnswer answer_resource_request(
    std::string_view address, std::string_view origin,
    const std::function<WebResponse(std::string_view path)>& serve);

/// Whether the window may show `address`: the application's own pages and the blob addresses
/// they made, nothing else.
bool keeps_navigation(std::string_view address, std::string_view origin);

/// Whether the page at `address` is allowed `kind` without asking: clipboard reads (text sharing
/// reads outside a user gesture) and several downloads in a row (received files and recordings),
/// for the application's own origin only. Everything else keeps WebView2's default.
bool allows_permission(std::string_view address, std::string_view origin,
                       COREWEBVIEW2_PERMISSION_KIND kind);

}  // namespace corvane::platform::windows
