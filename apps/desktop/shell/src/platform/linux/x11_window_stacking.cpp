/*
 * Finds a window by the process id it carries and sends the root window a message asking for the
 * "above" state to be added or removed. The lookup reads the window manager's client list from the
 * root, and walks the window tree only when that list cannot be read. Both routes compare ids
 * through owner_of, over the one connection made in open. Success from keep_above means that the
 * request was handed to Xlib, not that the window manager acted on it.
 */
#include "platform/linux/x11_window_stacking.hpp"

#include <X11/Xatom.h>

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

#include "platform/linux/x11_error_trap.hpp"
#include "platform/linux/x11_window_property.hpp"

namespace corvane::platform::x11 {
namespace {

// The words of a _NET_WM_STATE request.
constexpr long kStateRemove = 0;
constexpr long kStateAdd = 1;
constexpr long kSourceApplication = 1;

struct XFreeDeleter {
  void operator()(Window* windows) const { XFree(windows); }
};

}  // namespace

std::expected<X11WindowStacking, std::string> X11WindowStacking::open(
    const std::string& display_name) {
  auto display = open_display(display_name);
  if (!display) return std::unexpected(display.error());
  // False makes the server create a missing atom, so a name nobody has used yet still gets one.
  const auto intern = [&](const char* name) { return XInternAtom(display->get(), name, False); };
  const Atoms atoms{.client_list = intern("_NET_CLIENT_LIST"),
                    .pid = intern("_NET_WM_PID"),
                    .state = intern("_NET_WM_STATE"),
                    .state_above = intern("_NET_WM_STATE_ABOVE")};
  return X11WindowStacking(std::move(*display), atoms);
}

X11WindowStacking::X11WindowStacking(DisplayHandle display, Atoms atoms)
    : display_(std::move(display)), atoms_(atoms) {}

std::expected<void, std::string> X11WindowStacking::keep_above(pid_t pid, bool above) {
  Display* display = display_.get();
  // A window may vanish while it is looked at; that must not end this process.
  const XErrorTrap trap(display);
  const std::optional<Window> window = window_of(pid);
  if (!window) return std::unexpected("no window of process " + std::to_string(pid));

  XEvent request{};
  // The five words are the action, the state to change, an unused second state, the kind of sender
  // and a spare zero.
  request.xclient = {
      .type = ClientMessage,
      .serial = 0,
      .send_event = True,
      .display = display,
      .window = *window,
      .message_type = atoms_.state,
      .format = 32,
      .data = {.l = {above ? kStateAdd : kStateRemove, static_cast<long>(atoms_.state_above), 0,
                     kSourceApplication, 0}}};
  // A mapped window's state is the window manager's to change; the request goes to it.
  if (XSendEvent(display, DefaultRootWindow(display), False,
                 SubstructureRedirectMask | SubstructureNotifyMask, &request) == 0) {
    return std::unexpected("cannot send the stacking request");
  }
  return {};
}

std::optional<Window> X11WindowStacking::window_of(pid_t pid) {
  Display* display = display_.get();
  const Window root = DefaultRootWindow(display);
  if (const auto clients = read_property(display, root, atoms_.client_list, XA_WINDOW)) {
    // An empty optional equals no pid, so clients that name no process, or vanish midway, are
    // passed over.
    const auto found = std::ranges::find_if(
        *clients, [&](unsigned long window) { return owner_of(window) == pid; });
    // A readable list is final: the tree is not walked for a window it leaves out.
    if (found == clients->end()) return std::nullopt;
    return *found;
  }
  return find_below(root, pid);
}

// Without a published client list, a top-level window is the first window on each path down
// from the root that names its process: a reparenting window manager puts frames in between.
std::optional<Window> X11WindowStacking::find_below(Window parent, pid_t pid) {
  Display* display = display_.get();
  Window root = None;
  Window grandparent = None;
  Window* raw_children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root, &grandparent, &raw_children, &count) == 0) {
    return std::nullopt;
  }
  const std::unique_ptr<Window, XFreeDeleter> children(raw_children);
  for (const Window child : std::span(children.get(), count)) {
    // Only a child that names no process is searched deeper; one that names another process ends
    // its path. With root, unnamed frame, then a client of process 42, the search for 42 passes
    // through the frame and returns the client.
    if (const std::optional<pid_t> owner = owner_of(child)) {
      if (*owner == pid) return child;
    } else if (const std::optional<Window> found = find_below(child, pid)) {
      return found;
    }
  }
  return std::nullopt;
}

std::optional<pid_t> X11WindowStacking::owner_of(Window window) {
  const auto owner = read_property(display_.get(), window, atoms_.pid, XA_CARDINAL);
  // An empty property has no front to read, so it counts as no owner.
  if (!owner || owner->empty()) return std::nullopt;
  return static_cast<pid_t>(owner->front());
}

}  // namespace corvane::platform::x11
