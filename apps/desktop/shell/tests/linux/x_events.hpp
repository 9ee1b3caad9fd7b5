#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>

namespace corvane::test_support {

/// How long a test waits for something the X server or a window manager must do.
inline constexpr std::chrono::seconds kGenerousDeadline{30};

/// Reads the events of `display` until `wanted` accepts one; false when the deadline passes
/// first. Select the events (PropertyChangeMask, ...) before causing them, so none is missed.
bool wait_for_event(Display* display, const std::function<bool(const XEvent&)>& wanted,
                    std::chrono::milliseconds deadline = kGenerousDeadline);

}  // namespace corvane::test_support
