#include "platform/windows/win32_full_screen.hpp"

#include "platform/windows/windows_error.hpp"

namespace corvane::platform::windows {

std::expected<void, std::string> FullScreen::enter(HWND window) {
  if (before_) {
    return {};
  }
  // A maximised window is restored first and maximised again on leaving: its placement then
  // holds the normal size, and maximising measures the monitor anew with the frame back on.
  const bool maximised = IsZoomed(window) != 0;
  if (maximised) {
    ShowWindow(window, SW_RESTORE);
  }
  Before before{
      .style = GetWindowLongPtrW(window, GWL_STYLE), .placement = {}, .maximised = maximised};
  before.placement.length = sizeof before.placement;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetWindowPlacement(window, &before.placement) == 0 ||
      GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor) == 0) {
    return std::unexpected(last_error_text("reading the window's place"));
  }
  SetWindowLongPtrW(window, GWL_STYLE, before.style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
  const RECT& screen = monitor.rcMonitor;
  if (SetWindowPos(window, HWND_TOP, screen.left, screen.top, screen.right - screen.left,
                   screen.bottom - screen.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED) == 0) {
    const std::string failure = last_error_text("covering the screen");
    SetWindowLongPtrW(window, GWL_STYLE, before.style);
    if (maximised) {
      ShowWindow(window, SW_MAXIMIZE);
    }
    return std::unexpected(failure);
  }
  before_ = before;
  return {};
}

std::expected<void, std::string> FullScreen::leave(HWND window) {
  if (!before_) {
    return {};
  }
  const Before before = *before_;
  before_.reset();
  SetWindowLongPtrW(window, GWL_STYLE, before.style);
  // The placement brings back the size and the place; the frame is drawn anew for the style.
  if (SetWindowPlacement(window, &before.placement) == 0 ||
      SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED) ==
          0) {
    return std::unexpected(last_error_text("putting the window back"));
  }
  if (before.maximised) {
    ShowWindow(window, SW_MAXIMIZE);
  }
  return {};
}

}  // namespace corvane::platform::windows
