#pragma once

#include <X11/Xlib.h>

#include <expected>
#include <memory>
#include <string>

namespace corvane::platform::x11 {

/// Closes a display connection.
struct DisplayCloser {
  /// Closes `display`; the server then frees everything the connection held, grabs included.
  void operator()(Display* display) const;
};

/// One connection to an X server, closed when the handle goes.
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

/// Connects to the display `name` (such as ":1"); an empty name means the DISPLAY variable.
std::expected<DisplayHandle, std::string> open_display(const std::string& name);

}  // namespace corvane::platform::x11
