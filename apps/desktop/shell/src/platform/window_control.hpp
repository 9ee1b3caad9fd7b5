#pragma once

#include <expected>
#include <string>

namespace corvane::platform {

/// The window operations the interface may ask for; each fails with a short text.
class WindowControl {
 public:
  virtual ~WindowControl() = default;

  /// Makes the window visible.
  virtual std::expected<void, std::string> show() = 0;
  /// Restores a minimised window.
  virtual std::expected<void, std::string> unminimize() = 0;
  /// Brings the window to the foreground with the keyboard focus.
  virtual std::expected<void, std::string> set_focus() = 0;
  /// Keeps the window above ordinary windows while `on_top` holds.
  virtual std::expected<void, std::string> set_always_on_top(bool on_top) = 0;
};

}  // namespace corvane::platform
