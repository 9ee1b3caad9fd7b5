#include "platform/linux/x11_error_trap.hpp"

#include <atomic>

namespace corvane::platform::x11 {
namespace {

// Xlib calls the handler on whichever thread reads an error off its connection, so the trap's
// state is atomic; the mutex only makes traps take turns.
std::mutex trap_turn;
std::atomic<Display*> trapped_display{nullptr};
std::atomic<unsigned char> first_error{Success};
std::atomic<XErrorHandler> previous_handler{nullptr};

int record_error(Display* display, XErrorEvent* error) {
  if (display == trapped_display.load()) {
    unsigned char none = Success;
    first_error.compare_exchange_strong(none, error->error_code);
    return 0;
  }
  const XErrorHandler previous = previous_handler.load();
  return previous != nullptr ? previous(display, error) : 0;
}

}  // namespace

XErrorTrap::XErrorTrap(Display* display) : turn_(trap_turn), display_(display) {
  first_error = Success;
  trapped_display = display;
  previous_handler = XSetErrorHandler(record_error);
}

XErrorTrap::~XErrorTrap() {
  // An error of a request sent under the trap must not reach the previous handler later.
  XSync(display_, False);
  XSetErrorHandler(previous_handler.load());
  trapped_display = nullptr;
}

std::optional<unsigned char> XErrorTrap::sync() {
  XSync(display_, False);
  const unsigned char error = first_error.load();
  if (error == Success) return std::nullopt;
  return error;
}

}  // namespace corvane::platform::x11
