#include "platform/windows/win32_window.hpp"

#include "platform/windows/windows_error.hpp"

namespace corvane::platform::windows {
namespace {

/// The application icon's name in the executable's resources.
constexpr const wchar_t* kApplicationIcon = L"CORVANE_ICON";

LRESULT CALLBACK dispatch_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The handler travels in the creation parameters and is kept in the window's user data; the
  // few messages sent before WM_NCCREATE have no handler yet.
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* handler = reinterpret_cast<WindowMessageHandler*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  }
  if (handler != nullptr) {
    if (const auto result = handler->on_window_message(window, message, wparam, lparam)) {
      return *result;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

std::expected<void, std::string> register_class(const wchar_t* class_name, HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = dispatch_message;
  window_class.hInstance = instance;
  // Absent from test programs, which have no resources: LoadIcon then gives the default.
  window_class.hIcon = LoadIconW(instance, kApplicationIcon);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  window_class.lpszClassName = class_name;
  // A class lives as long as the process, so the second window of a class finds it registered.
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return std::unexpected(last_error_text("RegisterClassExW"));
  }
  return {};
}

}  // namespace

void WindowDestroyer::operator()(HWND window) const noexcept { DestroyWindow(window); }

std::expected<UniqueWindow, std::string> open_window(const WindowOptions& options,
                                                     WindowMessageHandler& handler) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  if (auto registered = register_class(options.class_name, instance); !registered) {
    return std::unexpected(registered.error());
  }
  const HWND window = CreateWindowExW(0, options.class_name, options.title, options.style,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                      options.parent, nullptr, instance, &handler);
  if (window == nullptr) {
    return std::unexpected(last_error_text("CreateWindowExW"));
  }
  return UniqueWindow(window);
}

}  // namespace corvane::platform::windows
