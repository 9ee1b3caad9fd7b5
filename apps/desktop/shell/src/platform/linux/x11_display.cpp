/*
 * Opens X connections that close with their handle, and turns a failed open into a readable
 * message.
 */
#include "platform/linux/x11_display.hpp"

namespace corvane::platform::x11 {

void DisplayCloser::operator()(Display* display) const { XCloseDisplay(display); }

std::expected<DisplayHandle, std::string> open_display(const std::string& name) {
  DisplayHandle display(XOpenDisplay(name.c_str()));
  if (display) return display;
  // For an empty name this gives DISPLAY's value, so it is empty only when neither names a
  // display.
  const std::string shown = XDisplayName(name.c_str());
  if (shown.empty()) return std::unexpected("no X display: DISPLAY is not set");
  return std::unexpected("cannot open the X display \"" + shown + "\"");
}

}  // namespace corvane::platform::x11
