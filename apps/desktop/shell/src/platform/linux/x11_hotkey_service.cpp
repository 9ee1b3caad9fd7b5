#include "platform/linux/x11_hotkey_service.hpp"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/linux/x11_error_trap.hpp"
#include "platform/linux/x11_keysym.hpp"

namespace corvane::platform::x11 {
namespace {

constexpr unsigned int kModifierBits =
    ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

unsigned int modifier_mask(std::uint8_t modifiers) {
  unsigned int mask = 0;
  if ((modifiers & kControl) != 0) mask |= ControlMask;
  if ((modifiers & kAlt) != 0) mask |= Mod1Mask;
  if ((modifiers & kShift) != 0) mask |= ShiftMask;
  if ((modifiers & kSuper) != 0) mask |= Mod4Mask;
  return mask;
}

// A grab matches only the exact modifier state, so it has to be made once for each state of the
// lock keys, which the user expects not to matter.
std::vector<unsigned int> lock_combinations(unsigned int num_lock) {
  if (num_lock == 0 || num_lock == LockMask) return {0, LockMask};
  return {0, LockMask, num_lock, num_lock | LockMask};
}

void notify(const posix::UniqueFd& wake) {
  const std::uint64_t one = 1;
  // Fails only when the counter is about to overflow, and then the thread is awake anyway.
  (void)::write(wake.get(), &one, sizeof one);
}

void clear(const posix::UniqueFd& wake) {
  std::uint64_t count = 0;
  (void)::read(wake.get(), &count, sizeof count);
}

}  // namespace

std::expected<std::unique_ptr<X11HotkeyService>, std::string> X11HotkeyService::open(
    const std::string& display_name) {
  auto display = open_display(display_name);
  if (!display) return std::unexpected(display.error());
  posix::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (wake.get() < 0) {
    return std::unexpected("cannot create the hotkey wake-up: " +
                           std::string(std::strerror(errno)));
  }
  return std::make_unique<X11HotkeyService>(Key{}, std::move(*display), std::move(wake));
}

X11HotkeyService::X11HotkeyService(Key /*key*/, DisplayHandle display, posix::UniqueFd wake)
    : display_(std::move(display)),
      wake_(std::move(wake)),
      root_(DefaultRootWindow(display_.get())) {
  const unsigned int num_lock = XkbKeysymToModifiers(display_.get(), XK_Num_Lock);
  lock_combinations_ = lock_combinations(num_lock);
  lock_modifiers_ = LockMask | num_lock;
  // Otherwise a held key reads as released and pressed again at every repeat. Where the server
  // lacks it, the repeats' releases come through as releases.
  XkbSetDetectableAutoRepeat(display_.get(), True, nullptr);
  thread_ = std::jthread([this](const std::stop_token& stop) { serve(stop); });
}

X11HotkeyService::~X11HotkeyService() = default;

std::expected<void, std::string> X11HotkeyService::register_hotkey(const Accelerator& accelerator,
                                                                   Listener listener) {
  return on_service_thread([&] { return grab(accelerator, std::move(listener)); });
}

std::expected<void, std::string> X11HotkeyService::unregister_hotkey(
    const Accelerator& accelerator) {
  return on_service_thread([&] { return release(accelerator); });
}

X11HotkeyService::Result X11HotkeyService::on_service_thread(const std::function<Result()>& work) {
  // A listener that registers or unregisters runs on the service's thread already.
  if (std::this_thread::get_id() == thread_.get_id()) return work();
  std::packaged_task<Result()> task(work);
  std::future<Result> result = task.get_future();
  {
    const std::scoped_lock lock(posted_mutex_);
    posted_.push_back(std::move(task));
  }
  notify(wake_);
  return result.get();
}

X11HotkeyService::Result X11HotkeyService::grab(const Accelerator& accelerator, Listener listener) {
  Display* display = display_.get();
  const std::optional<KeySym> keysym = keysym_of(accelerator.key);
  if (!keysym) return std::unexpected("unknown key: " + accelerator.key);
  const KeyCode keycode = XKeysymToKeycode(display, *keysym);
  if (keycode == 0) return std::unexpected("no key " + accelerator.key + " on this keyboard");
  const unsigned int modifiers = modifier_mask(accelerator.modifiers);
  // X lets a client grab a combination twice, so only this list knows it is taken already.
  if (std::ranges::any_of(registrations_, [&](const Registration& registration) {
        return registration.keycode == keycode && registration.modifiers == modifiers;
      })) {
    return std::unexpected("hotkey is already registered");
  }

  XErrorTrap trap(display);
  for (const unsigned int locks : lock_combinations_) {
    XGrabKey(display, keycode, modifiers | locks, root_, False, GrabModeAsync, GrabModeAsync);
  }
  if (const std::optional<unsigned char> error = trap.sync()) {
    // Some of the grabs may have succeeded; none may outlive the refusal.
    ungrab(keycode, modifiers);
    if (*error == BadAccess) return std::unexpected("hotkey is taken by another program");
    return std::unexpected("the X server refused the hotkey");
  }
  registrations_.push_back({.accelerator = accelerator,
                            .keycode = keycode,
                            .modifiers = modifiers,
                            .listener = std::move(listener)});
  return {};
}

X11HotkeyService::Result X11HotkeyService::release(const Accelerator& accelerator) {
  const auto found = std::ranges::find(registrations_, accelerator, &Registration::accelerator);
  if (found == registrations_.end()) return std::unexpected("hotkey is not registered");
  ungrab(found->keycode, found->modifiers);
  registrations_.erase(found);
  return {};
}

void X11HotkeyService::ungrab(KeyCode keycode, unsigned int modifiers) {
  for (const unsigned int locks : lock_combinations_) {
    XUngrabKey(display_.get(), keycode, modifiers | locks, root_);
  }
  // Once this returns, another program may take the combination.
  XSync(display_.get(), False);
}

void X11HotkeyService::serve(const std::stop_token& stop) {
  const std::stop_callback wake_on_stop(stop, [this] { notify(wake_); });
  Display* display = display_.get();
  std::array<pollfd, 2> sources{{{.fd = ConnectionNumber(display), .events = POLLIN, .revents = 0},
                                 {.fd = wake_.get(), .events = POLLIN, .revents = 0}}};
  while (!stop.stop_requested()) {
    run_posted_work();
    // Xlib may have read events off the socket already, so its queue is emptied before waiting.
    while (XPending(display) > 0) {
      XEvent event{};
      XNextEvent(display, &event);
      dispatch(event);
    }
    ::poll(sources.data(), sources.size(), -1);
    clear(wake_);
  }
}

void X11HotkeyService::run_posted_work() {
  while (true) {
    std::packaged_task<Result()> task;
    {
      const std::scoped_lock lock(posted_mutex_);
      if (posted_.empty()) return;
      task = std::move(posted_.front());
      posted_.pop_front();
    }
    task();
  }
}

void X11HotkeyService::dispatch(const XEvent& event) {
  if (event.type != KeyPress && event.type != KeyRelease) return;
  const XKeyEvent& key = event.xkey;
  const bool pressed = event.type == KeyPress;
  const unsigned int modifiers = key.state & kModifierBits & ~lock_modifiers_;
  // A release ends the press whatever modifiers are still down at that moment.
  const auto found = std::ranges::find_if(registrations_, [&](const Registration& registration) {
    return registration.keycode == key.keycode &&
           (pressed ? registration.modifiers == modifiers : registration.held);
  });
  if (found == registrations_.end() || found->held == pressed) return;
  found->held = pressed;
  // A copy, since the listener may unregister its own hotkey.
  const Listener listener = found->listener;
  listener(pressed ? HotkeyState::pressed : HotkeyState::released);
}

}  // namespace corvane::platform::x11
