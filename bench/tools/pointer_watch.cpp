// Prints "epoch_ms x y" each time the X pointer arrives somewhere new, as soon as the server
// reports the motion, so the figures can time remote input against the sending page's clock.
// Raw motion events (XInput 2) arrive for every motion of a device, XTest's included, whatever
// window the pointer is over, and cost nothing while the pointer rests; a warp makes none, so
// only input that goes through a device, as the shell's does, is seen. XTest's absolute motion
// names the position it moved to, so moves applied back to back are each seen; for other
// motion the position is asked for once the events that came together are read.
//   pointer_watch        (on the display named by DISPLAY; prints "ready" once listening)

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "timed_output.hpp"

namespace {

struct Position {
  int x = -1;
  int y = -1;
  bool operator==(const Position&) const = default;
};

Position pointer_of(Display* display, Window root) {
  Window under_root = 0;
  Window child = 0;
  Position at;
  int window_x = 0;
  int window_y = 0;
  unsigned int buttons = 0;
  XQueryPointer(display, root, &under_root, &child, &at.x, &at.y, &window_x, &window_y, &buttons);
  return at;
}

/// The position a motion names, if it names both axes: the values of an absolute motion.
std::optional<Position> position_in(const XIRawEvent& motion) {
  const auto& axes = motion.valuators;
  if (axes.mask_len < 1 || !XIMaskIsSet(axes.mask, 0) || !XIMaskIsSet(axes.mask, 1)) {
    return std::nullopt;
  }
  return Position{static_cast<int>(axes.values[0]), static_cast<int>(axes.values[1])};
}

/// A motion as it came: when, and the position it names, if it does.
struct Motion {
  double arrived = 0;
  std::optional<Position> named;
};

}  // namespace

int main() {
  using corvane::bench::epoch_ms;
  using corvane::bench::print_line;

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("pointer_watch: cannot open the display\n", stderr);
    return 1;
  }
  int opcode = 0;
  int first_event = 0;
  int first_error = 0;
  // 2.0: raw events come from the devices that moved, not once more from the master pointer.
  int major = 2;
  int minor = 0;
  if (XQueryExtension(display, "XInputExtension", &opcode, &first_event, &first_error) == False ||
      XIQueryVersion(display, &major, &minor) != Success) {
    std::fputs("pointer_watch: the server has no XInput 2\n", stderr);
    return 1;
  }

  const Window root = DefaultRootWindow(display);
  unsigned char bits[XIMaskLen(XI_RawMotion)] = {};
  XISetMask(bits, XI_RawMotion);
  XIEventMask mask{.deviceid = XIAllDevices, .mask_len = sizeof bits, .mask = bits};
  XISelectEvents(display, root, &mask, 1);
  Position last = pointer_of(display, root);
  std::vector<Motion> queued;
  print_line("ready");

  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    Motion motion{.arrived = epoch_ms(), .named = std::nullopt};
    XGenericEventCookie& cookie = event.xcookie;
    if (cookie.type == GenericEvent && cookie.extension == opcode &&
        XGetEventData(display, &cookie) == True) {
      motion.named = position_in(*static_cast<const XIRawEvent*>(cookie.data));
      XFreeEventData(display, &cookie);
    }
    queued.push_back(motion);
    if (XPending(display) > 0) continue;

    // XTest's absolute motion names where it went, a relative device's motion only how far; the
    // pointer ending where the last motion says tells which, and then every step counts.
    const Position now = pointer_of(display, root);
    if (queued.back().named == now) {
      for (const auto& [arrived, named] : queued) {
        if (!named.has_value() || *named == last) continue;
        last = *named;
        print_line("%.3f %d %d", arrived, last.x, last.y);
      }
    } else if (now != last) {
      last = now;
      print_line("%.3f %d %d", queued.front().arrived, last.x, last.y);
    }
    queued.clear();
  }
}
