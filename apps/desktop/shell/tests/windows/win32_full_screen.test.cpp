/*
 * Checks on a real window that entering full screen covers the monitor without caption or sizing
 * border, and that leaving brings back the earlier rectangle, style and maximised state. The test
 * takes a snapshot once the window is shown, enters twice, leaves twice, and compares later
 * snapshots with the first. It runs once for a normal and once for a maximised window.
 */
#include "platform/windows/win32_full_screen.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <ostream>

#include "platform/windows/win32_window.hpp"

namespace corvane::platform::windows {
namespace {

class PlainWindow final : private WindowMessageHandler {
 public:
  PlainWindow() {
    auto window = open_window({.class_name = L"CorvaneTestFullScreen",
                               .title = L"Full screen",
                               .style = WS_OVERLAPPEDWINDOW},
                              *this);
    // GoogleTest's fatal assertions cannot be used in a constructor, so a failure to open is
    // recorded here and window_ stays empty.
    EXPECT_TRUE(window.has_value()) << window.error();
    if (window) window_ = std::move(*window);
  }
  [[nodiscard]] HWND get() const { return window_.get(); }

 private:
  std::optional<LRESULT> on_window_message(HWND /*window*/, UINT /*message*/, WPARAM /*wparam*/,
                                           LPARAM /*lparam*/) override {
    return std::nullopt;
  }
  // Destroyed before the handler base, so a message sent during its teardown still finds the
  // override above.
  UniqueWindow window_;
};

// What must survive the round trip. The style includes state bits such as WS_VISIBLE, so a window
// left hidden would compare unequal.
struct Frame {
  RECT rect{};
  LONG_PTR style = 0;
  bool maximised = false;

  friend bool operator==(const Frame& a, const Frame& b) {
    return EqualRect(&a.rect, &b.rect) != 0 && a.style == b.style && a.maximised == b.maximised;
  }
  friend void PrintTo(const Frame& frame, std::ostream* out) {
    *out << "(" << frame.rect.left << "," << frame.rect.top << ")-(" << frame.rect.right << ","
         << frame.rect.bottom << ") style 0x" << std::hex << frame.style << std::dec
         << (frame.maximised ? " maximised" : "");
  }
};

Frame frame_of(HWND window) {
  Frame frame{.rect = {},
              .style = GetWindowLongPtrW(window, GWL_STYLE),
              .maximised = IsZoomed(window) != 0};
  GetWindowRect(window, &frame.rect);
  return frame;
}

RECT monitor_of(HWND window) {
  MONITORINFO monitor{};
  // GetMonitorInfoW requires the size to be set before the call.
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  // The whole monitor, including the part under a taskbar, which rcWork would leave out.
  return monitor.rcMonitor;
}

class FullScreenTest : public testing::TestWithParam<int> {};

TEST_P(FullScreenTest, CoversTheWholeMonitorWithoutAFrameAndComesBackExactlyAsItWas) {
  const PlainWindow window;
  // Gives the window a known normal rectangle, (120,90)-(760,570), before it is shown; the
  // snapshot comes after ShowWindow, so a maximised window is compared with its maximised state.
  SetWindowPos(window.get(), nullptr, 120, 90, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window.get(), GetParam());
  const Frame before = frame_of(window.get());

  FullScreen full_screen;
  ASSERT_TRUE(full_screen.enter(window.get()).has_value());
  const Frame covering = frame_of(window.get());
  const RECT screen = monitor_of(window.get());
  EXPECT_TRUE(EqualRect(&covering.rect, &screen) != 0);
  EXPECT_EQ(covering.style & WS_CAPTION, 0);
  EXPECT_EQ(covering.style & WS_THICKFRAME, 0);
  // Asking twice changes nothing, and leaving still restores the first state.
  ASSERT_TRUE(full_screen.enter(window.get()).has_value());

  ASSERT_TRUE(full_screen.leave(window.get()).has_value());
  EXPECT_EQ(frame_of(window.get()), before);
  // Leaving when not in full screen must succeed and change nothing.
  ASSERT_TRUE(full_screen.leave(window.get()).has_value());
  EXPECT_EQ(frame_of(window.get()), before);
}

INSTANTIATE_TEST_SUITE_P(Shown, FullScreenTest, testing::Values(SW_SHOWNORMAL, SW_MAXIMIZE),
                         [](const testing::TestParamInfo<int>& shown) {
                           return shown.param == SW_MAXIMIZE ? "Maximised" : "Normal";
                         });

}  // namespace
}  // namespace corvane::platform::windows
