/*
 * Drains the queued X events through a predicate, then sleeps on the connection until more arrive
 * or the deadline passes.
 */
#include "x_events.hpp"

#include <poll.h>

namespace corvane::test_support {

bool wait_for_event(Display* display, const std::function<bool(const XEvent&)>& wanted,
                    std::chrono::milliseconds deadline) {
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  while (true) {
    // Empty Xlib's own queue before polling, since events already read from the socket would not
    // wake poll.
    while (XPending(display) > 0) {
      XEvent event{};
      XNextEvent(display, &event);
      if (wanted(event)) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd readable{.fd = ConnectionNumber(display), .events = POLLIN, .revents = 0};
    ::poll(&readable, 1, static_cast<int>(left.count()));
  }
}

}  // namespace corvane::test_support
