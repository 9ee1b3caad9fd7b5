#pragma once

#include <windows.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace corvane::platform::windows {

/// Destroys a window; only the thread that created it may do so.
struct WindowDestroyer {
  /// Calls DestroyWindow.
  void operator()(HWND window) const noexcept;
};

/// A window owned by the thread that created it.
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

/// Receives the messages of a window opened with open_window.
class WindowMessageHandler {
 public:
  /// Handles one message; nullopt leaves it to DefWindowProc.
  virtual std::optional<LRESULT> on_window_message(HWND window, UINT message, WPARAM wparam,
                                                   LPARAM lparam) = 0;

 protected:
  ~WindowMessageHandler() = default;
};

/// What open_window creates.
struct WindowOptions {
  /// Names the window class; each adapter has its own.
  const wchar_t* class_name = nullptr;
  /// The title bar's text.
  const wchar_t* title = L"";
  /// WS_* style flags; 0 for a message-only window.
  DWORD style = 0;
  /// HWND_MESSAGE for a message-only window; nullptr for a top-level window.
  HWND parent = nullptr;
};

/// Opens a hidden window on the calling thread; its messages go to `handler`, which must
/// outlive it.
std::expected<UniqueWindow, std::string> open_window(const WindowOptions& options,
                                                     WindowMessageHandler& handler);

}  // namespace corvane::platform::windows
