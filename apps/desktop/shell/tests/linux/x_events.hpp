#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>

#include "child_process.hpp"

namespace corvane::test_support {

/// Reads the events of `display` until `wanted` accepts one; false when the deadline passes
/// first. Select the events (PropertyChangeMask, ...) before causing them, so none is missed.
bool wait_for_event(Display* display, const std::function<bool(const XEvent&)>& wanted,
                    std::chrono::milliseconds deadline = kGenerousDeadline);

}  // namespace corvane::test_support
