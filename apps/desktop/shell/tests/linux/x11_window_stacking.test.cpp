#include <gtest/gtest.h>

// After GoogleTest: the X headers define macros (None, Bool, ...) that clash with its names.
#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/linux/x11_window_property.hpp"
#include "platform/linux/x11_window_stacking.hpp"
#include "x_events.hpp"
#include "x_server.hpp"

namespace corvane::platform::x11 {
namespace {

using test_support::wait_for_event;
using test_support::XServer;

// A process id that no window of the tests names.
constexpr pid_t kWindowlessProcess = 4242;

class X11WindowStackingTest : public ::testing::Test {
 protected:
  void start(XServer::WindowManager window_manager) {
    auto server = XServer::start(window_manager);
    ASSERT_TRUE(server) << server.error();
    server_.emplace(std::move(*server));
    auto display = open_display(server_->display_name());
    ASSERT_TRUE(display) << display.error();
    display_ = std::move(*display);
    auto stacking = X11WindowStacking::open(server_->display_name());
    ASSERT_TRUE(stacking) << stacking.error();
    stacking_.emplace(std::move(*stacking));
  }

  Display* display() { return display_.get(); }
  Window root() { return DefaultRootWindow(display()); }
  Atom atom(const char* name) { return XInternAtom(display(), name, False); }

  /// A window of this connection inside `parent`, naming `pid` as its owner; mapped if asked.
  Window open_window(Window parent, std::optional<pid_t> pid, bool mapped = true) {
    const Window window = XCreateSimpleWindow(display(), parent, 0, 0, 200, 100, 0, 0, 0);
    if (pid) {
      const long owner = *pid;
      XChangeProperty(display(), window, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&owner), 1);
    }
    XSelectInput(display(), window, PropertyChangeMask);
    if (mapped) XMapWindow(display(), window);
    XSync(display(), False);
    return window;
  }

  bool has_state_above(Window window) {
    const auto states = read_property(display(), window, atom("_NET_WM_STATE"), XA_ATOM);
    return states && std::ranges::count(*states, atom("_NET_WM_STATE_ABOVE")) > 0;
  }

  std::optional<XServer> server_;
  /// The test's own connection, which owns the windows.
  DisplayHandle display_;
  std::optional<X11WindowStacking> stacking_;
};

class X11WindowStackingUnderAWindowManagerTest : public X11WindowStackingTest {
 protected:
  void SetUp() override { start(XServer::WindowManager::openbox); }

  /// A top-level window of `pid`, once the window manager lists it among its clients.
  Window open_managed_window(pid_t pid) {
    XSelectInput(display(), root(), PropertyChangeMask);
    const Window window = open_window(root(), pid);
    const Atom client_list = atom("_NET_CLIENT_LIST");
    const bool listed = wait_for_event(display(), [&](const XEvent& event) {
      if (event.type != PropertyNotify || event.xproperty.atom != client_list) return false;
      const auto clients = read_property(display(), root(), client_list, XA_WINDOW);
      return clients && std::ranges::count(*clients, window) > 0;
    });
    EXPECT_TRUE(listed) << "openbox did not manage the window";
    return window;
  }

  /// Waits until the window's state does or does not name "above".
  bool wait_for_above(Window window, bool above) {
    return wait_for_event(display(), [&](const XEvent& event) {
      return event.type == PropertyNotify && event.xproperty.window == window &&
             has_state_above(window) == above;
    });
  }
};

TEST_F(X11WindowStackingUnderAWindowManagerTest, KeepsTheWindowOfAProcessAboveAndLetsItGo) {
  const Window window = open_managed_window(::getpid());
  // A popup of the same process: first in the tree, but not the window manager's.
  const Window popup = open_window(root(), ::getpid(), false);
  XSetWindowAttributes unmanaged{};
  unmanaged.override_redirect = True;
  XChangeWindowAttributes(display(), popup, CWOverrideRedirect, &unmanaged);
  XMapWindow(display(), popup);
  XLowerWindow(display(), popup);
  XSync(display(), False);

  ASSERT_FALSE(has_state_above(window));
  ASSERT_TRUE(stacking_->keep_above(::getpid(), true));
  EXPECT_TRUE(wait_for_above(window, true));
  ASSERT_TRUE(stacking_->keep_above(::getpid(), false));
  EXPECT_TRUE(wait_for_above(window, false));
}

TEST_F(X11WindowStackingUnderAWindowManagerTest, RefusesAProcessWithoutAWindow) {
  open_managed_window(::getpid());
  const auto result = stacking_->keep_above(kWindowlessProcess, true);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "no window of process 4242");
}

class X11WindowStackingWithoutAWindowManagerTest : public X11WindowStackingTest {
 protected:
  void SetUp() override { start(XServer::WindowManager::none); }

  /// The next request to change a window's state, as a window manager would receive it.
  std::optional<XClientMessageEvent> next_state_request() {
    std::optional<XClientMessageEvent> request;
    wait_for_event(display(), [&](const XEvent& event) {
      if (event.type == ClientMessage && event.xclient.message_type == atom("_NET_WM_STATE")) {
        request = event.xclient;
      }
      return request.has_value();
    });
    return request;
  }
};

TEST_F(X11WindowStackingWithoutAWindowManagerTest, FindsTheWindowInTheTreeAndAsksForTheState) {
  // Without a client list the window is found below the frames a window manager would add.
  const pid_t other_process = ::getppid();
  open_window(root(), other_process);
  const Window frame = open_window(root(), std::nullopt);
  const Window window = open_window(frame, ::getpid());
  XSelectInput(display(), root(), SubstructureNotifyMask);
  XSync(display(), False);

  for (const bool above : {true, false}) {
    SCOPED_TRACE(above);
    ASSERT_TRUE(stacking_->keep_above(::getpid(), above));
    const std::optional<XClientMessageEvent> request = next_state_request();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->window, window);
    EXPECT_EQ(request->format, 32);
    EXPECT_EQ(request->data.l[0], above ? 1 : 0);  // add or remove
    EXPECT_EQ(static_cast<Atom>(request->data.l[1]), atom("_NET_WM_STATE_ABOVE"));
    EXPECT_EQ(request->data.l[2], 0);
    EXPECT_EQ(request->data.l[3], 1);  // asked for by the application itself
  }
  const auto refused = stacking_->keep_above(kWindowlessProcess, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "no window of process 4242");
}

TEST(X11WindowStackingOpenTest, RefusesADisplayThatDoesNotExist) {
  const auto stacking = X11WindowStacking::open(":65000");
  ASSERT_FALSE(stacking);
  EXPECT_EQ(stacking.error(), "cannot open the X display \":65000\"");
}

}  // namespace
}  // namespace corvane::platform::x11
