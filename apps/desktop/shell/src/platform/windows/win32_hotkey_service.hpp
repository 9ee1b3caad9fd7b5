#pragma once

#include <windows.h>

#include <expected>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/hotkey_service.hpp"
#include "platform/windows/win32_window.hpp"

namespace corvane::platform::windows {

/// System-wide hotkeys through RegisterHotKey. A thread of the service owns the message-only
/// window that receives WM_HOTKEY, so hotkeys work whoever pumps the other threads' messages;
/// listeners run on that thread.
class Win32HotkeyService final : public HotkeyService, private WindowMessageHandler {
  /// Lets only start() construct the service.
  struct StartKey {
    explicit StartKey() = default;
  };

 public:
  /// Starts the service's thread and opens its window.
  static std::expected<std::unique_ptr<Win32HotkeyService>, std::string> start();

  /// Constructed by start() only.
  explicit Win32HotkeyService(StartKey key);
  /// Releases every hotkey and ends the thread.
  ~Win32HotkeyService() override;

  Win32HotkeyService(const Win32HotkeyService&) = delete;
  Win32HotkeyService& operator=(const Win32HotkeyService&) = delete;

  /// RegisterHotKey without auto-repeat; the release is found by polling the key.
  std::expected<void, std::string> register_hotkey(const Accelerator& accelerator,
                                                   Listener listener) override;
  /// UnregisterHotKey; fails for a combination this service does not hold.
  std::expected<void, std::string> unregister_hotkey(const Accelerator& accelerator) override;

 private:
  /// One claimed combination; touched on the service thread only.
  struct Registration {
    Accelerator accelerator;
    UINT virtual_key = 0;
    Listener listener;
    /// Between the press and the release that the poll timer notices.
    bool held = false;
  };

  using Call = std::function<std::expected<void, std::string>()>;

  void run(std::promise<std::expected<void, std::string>> opened);
  std::expected<void, std::string> call_on_service_thread(const Call& call);
  std::expected<void, std::string> add(const Accelerator& accelerator, Listener listener);
  std::expected<void, std::string> remove(const Accelerator& accelerator);
  std::map<int, Registration>::iterator find(const Accelerator& accelerator);
  void on_hotkey(int id);
  void on_release_poll(int id);
  void report(int id, HotkeyState state);
  std::optional<LRESULT> on_window_message(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) override;

  std::map<int, Registration> registrations_;
  int last_id_ = 0;
  /// Created and destroyed by the service thread; set before start() returns.
  HWND window_ = nullptr;
  std::jthread thread_;
};

}  // namespace corvane::platform::windows
