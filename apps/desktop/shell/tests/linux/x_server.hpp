#pragma once

#include <expected>
#include <optional>
#include <string>

#include "child_process.hpp"

namespace corvane::test_support {

/// A private X server (Xvfb) on a display number it finds free itself, whose keyboard leaves
/// Control+Alt+F-keys to clients, optionally with openbox managing its windows. What it started
/// is stopped, by process id, when it goes.
class XServer {
 public:
  /// Whether a window manager runs on the server.
  enum class WindowManager { none, openbox };

  /// Starts the server and, when asked, the window manager; returns once both are ready.
  static std::expected<XServer, std::string> start(WindowManager window_manager);

  /// The name to connect to, such as ":3".
  [[nodiscard]] const std::string& display_name() const { return display_name_; }

 private:
  XServer(ChildProcess xvfb, std::string display_name)
      : xvfb_(std::move(xvfb)), display_name_(std::move(display_name)) {}

  std::expected<void, std::string> start_openbox();

  ChildProcess xvfb_;
  std::string display_name_;
  /// Declared after the server, so that it ends first.
  std::optional<ChildProcess> window_manager_;
};

}  // namespace corvane::test_support
