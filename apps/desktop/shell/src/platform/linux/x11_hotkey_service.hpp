#pragma once

#include <X11/Xlib.h>

#include <deque>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/hotkey_service.hpp"
#include "platform/linux/unique_fd.hpp"
#include "platform/linux/x11_display.hpp"

namespace corvane::platform::x11 {

/// System-wide hotkeys as passive key grabs on the root window of an X display.
///
/// The service's thread makes every X call of its connection: registering and unregistering are
/// handed to it and waited for. So the connection needs no locking, grab errors are read on the
/// thread that caused them, and once unregister_hotkey returns no event of that key is still
/// being delivered. Should the X server go away, Xlib ends the process, as it would the browser.
class X11HotkeyService final : public HotkeyService {
  struct Key {
    explicit Key() = default;
  };

 public:
  /// Connects to the display (empty: the DISPLAY variable) and starts the service's thread.
  static std::expected<std::unique_ptr<X11HotkeyService>, std::string> open(
      const std::string& display_name);

  /// Takes an open connection and an eventfd; use open().
  X11HotkeyService(Key key, DisplayHandle display, posix::UniqueFd wake);
  X11HotkeyService(const X11HotkeyService&) = delete;
  X11HotkeyService& operator=(const X11HotkeyService&) = delete;
  X11HotkeyService(X11HotkeyService&&) = delete;
  X11HotkeyService& operator=(X11HotkeyService&&) = delete;
  /// Stops the thread and closes the connection, which releases every grab.
  ~X11HotkeyService() override;

  /// Grabs the combination with every state of Caps Lock and Num Lock.
  std::expected<void, std::string> register_hotkey(const Accelerator& accelerator,
                                                   Listener listener) override;
  /// Releases all the grabs of the combination.
  std::expected<void, std::string> unregister_hotkey(const Accelerator& accelerator) override;

 private:
  using Result = std::expected<void, std::string>;

  /// One claimed combination and who hears it.
  struct Registration {
    Accelerator accelerator;
    KeyCode keycode = 0;
    /// The X modifier mask, without the lock modifiers.
    unsigned int modifiers = 0;
    Listener listener;
    /// Pressed and not yet released: further presses are the key's auto-repeat.
    bool held = false;
  };

  Result on_service_thread(const std::function<Result()>& work);
  Result grab(const Accelerator& accelerator, Listener listener);
  Result release(const Accelerator& accelerator);
  void ungrab(KeyCode keycode, unsigned int modifiers);
  void serve(const std::stop_token& stop);
  void run_posted_work();
  void dispatch(const XEvent& event);

  DisplayHandle display_;
  posix::UniqueFd wake_;
  Window root_;
  /// The lock modifiers a grab must be made with, each alone and together, besides none.
  std::vector<unsigned int> lock_combinations_;
  unsigned int lock_modifiers_ = 0;
  std::mutex posted_mutex_;
  std::deque<std::packaged_task<Result()>> posted_;
  /// Used on the service's thread only.
  std::vector<Registration> registrations_;
  /// Last, so that it stops before anything it uses goes.
  std::jthread thread_;
};

}  // namespace corvane::platform::x11
