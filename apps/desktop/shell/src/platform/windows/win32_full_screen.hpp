#pragma once

#include <windows.h>

#include <expected>
#include <optional>
#include <string>

namespace corvane::platform::windows {

/// Full screen for a top-level window: borderless over the whole of its monitor, then back
/// exactly as it was (style, position, size, maximised or not).
class FullScreen {
 public:
  /// Covers the monitor that holds most of the window; nothing when already full screen.
  std::expected<void, std::string> enter(HWND window);
  /// Puts the window back as enter() found it; nothing when not full screen.
  std::expected<void, std::string> leave(HWND window);

 private:
  struct Before {
    LONG_PTR style = 0;
    WINDOWPLACEMENT placement{};
    bool maximised = false;
  };
  std::optional<Before> before_;
};

}  // namespace corvane::platform::windows
