#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "platform/web_response.hpp"
#include "platform/window_control.hpp"

namespace corvane::platform {

/// Everything the web view needs to open the application's one window.
struct WebViewSetup {
  std::string title;
  int width = 0;
  int height = 0;
  /// The address the window opens; its origin is the only one the bridge serves.
  std::string start_url;
  /// Answers every request under start_url's origin; empty when another server serves the
  /// interface (the development build).
  std::function<WebResponse(std::string_view path)> serve;
  /// Runs in every document of the origin before its own scripts; `transport` is called with the
  /// page transport script of the host (see page_transport_script).
  std::string document_start_script;
  /// Called on the loop thread with each text the page sends through the transport.
  std::function<void(std::string_view message)> on_message;
};

/// One window with a web view, and the event loop that drives it.
class WebViewHost : public WindowControl {
 public:
  /// A JavaScript function expression that the document-start script calls once; it returns
  /// {send(text), listen(deliver)}: send posts a text to native code, listen installs the
  /// function that receives every text native code posts to the page.
  [[nodiscard]] virtual std::string page_transport_script() const = 0;

  /// Opens the window and runs the event loop until the window closes.
  virtual std::expected<void, std::string> run(const WebViewSetup& setup) = 0;

  /// Posts a text to the page's listen function; loop thread only.
  virtual void post_to_page(std::string_view message) = 0;

  /// Runs `task` on the loop thread; callable from any thread.
  virtual void post_task(std::function<void()> task) = 0;
};

}  // namespace corvane::platform
