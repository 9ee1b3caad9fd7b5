#pragma once

#include <X11/Xlib.h>

#include <mutex>
#include <optional>

namespace corvane::platform::x11 {

/// While it lives, records the X errors of one display instead of letting Xlib's default handler
/// end the process; errors of other displays go on to the handler installed before. Xlib has one
/// error handler per process, so traps take turns: never open a second one on the same thread.
class XErrorTrap {
 public:
  /// Installs the trap for `display`.
  explicit XErrorTrap(Display* display);
  /// Waits for the answers to every request sent so far, then restores the previous handler.
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
  XErrorTrap(XErrorTrap&&) = delete;
  XErrorTrap& operator=(XErrorTrap&&) = delete;

  /// Waits until the server has handled every request sent so far; the code of the first error
  /// since the trap was opened, if there was one.
  std::optional<unsigned char> sync();

 private:
  std::unique_lock<std::mutex> turn_;
  Display* display_;
};

}  // namespace corvane::platform::x11
