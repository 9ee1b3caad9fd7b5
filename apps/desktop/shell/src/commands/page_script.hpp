#pragma once

#include <string>
#include <string_view>

namespace corvane::commands {

/// The script that runs in every document before the page's own scripts. In documents of
/// `origin` only, it marks the page with the flag `window.__CORVANE_SHELL__` and offers
/// `window.__CORVANE__` = {windowLabel, invoke(cmd, args), Channel}, speaking the bridge
/// protocol over the transport that the function expression `transport_js` returns
/// ({send(text), listen(deliver)}). The key stays inside the script's closure.
std::string document_start_script(std::string_view key, std::string_view origin,
                                  std::string_view window_label, std::string_view transport_js);

}  // namespace corvane::commands
