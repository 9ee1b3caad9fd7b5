#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>

#include "platform/linux/x11_display.hpp"

namespace corvane::platform::x11 {

/// Asks the window manager to keep another process's top-level window above ordinary windows.
/// Use it from one thread.
class X11WindowStacking {
 public:
  /// Connects to the display (empty: the DISPLAY variable).
  static std::expected<X11WindowStacking, std::string> open(const std::string& display_name);

  /// Keeps the window of process `pid` above others while `above` holds, else returns it to
  /// normal stacking; fails when that process has no top-level window.
  std::expected<void, std::string> keep_above(pid_t pid, bool above);

 private:
  /// The atoms this class speaks in.
  struct Atoms {
    Atom client_list;
    Atom pid;
    Atom state;
    Atom state_above;
  };

  X11WindowStacking(DisplayHandle display, Atoms atoms);

  std::optional<Window> window_of(pid_t pid);
  std::optional<Window> find_below(Window parent, pid_t pid);
  std::optional<pid_t> owner_of(Window window);

  DisplayHandle display_;
  Atoms atoms_;
};

}  // namespace corvane::platform::x11
