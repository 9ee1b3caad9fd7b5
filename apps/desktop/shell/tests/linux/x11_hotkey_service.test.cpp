#include <gtest/gtest.h>

// After GoogleTest: the X headers define macros (None, Bool, ...) that clash with its names.
#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/x11_error_trap.hpp"
#include "platform/linux/x11_hotkey_service.hpp"
#include "platform/linux/x11_keysym.hpp"
#include "support/hotkey_log.hpp"
#include "x_events.hpp"
#include "x_server.hpp"

namespace corvane::platform::x11 {
namespace {

using test_support::error_of;
using test_support::HotkeyLog;
using test_support::kOnePress;
using test_support::XServer;

const Accelerator kControlAltF4{kControl | kAlt, "F4"};
// Pressed after the keys under test: once its events are in, theirs have been delivered too.
const Accelerator kSentinel{kControl | kAlt, "F5"};

class X11HotkeyServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = XServer::start(XServer::WindowManager::none);
    ASSERT_TRUE(server) << server.error();
    server_.emplace(std::move(*server));
    auto keyboard = open_display(server_->display_name());
    ASSERT_TRUE(keyboard) << keyboard.error();
    keyboard_ = std::move(*keyboard);
    auto service = X11HotkeyService::open(server_->display_name());
    ASSERT_TRUE(service) << service.error();
    service_ = std::move(*service);
  }

  Display* keyboard() { return keyboard_.get(); }

  KeyCode keycode_of(KeySym keysym) { return XKeysymToKeycode(keyboard(), keysym); }

  unsigned int num_lock() { return XkbKeysymToModifiers(keyboard(), XK_Num_Lock); }

  /// The keys to hold for the accelerator: its modifiers, then its key.
  static std::vector<KeySym> keys_of(const Accelerator& accelerator) {
    std::vector<KeySym> keys;
    for (const auto& [modifier, keysym] : {std::pair{kControl, XK_Control_L},
                                           {kAlt, XK_Alt_L},
                                           {kShift, XK_Shift_L},
                                           {kSuper, XK_Super_L}}) {
      if ((accelerator.modifiers & modifier) != 0) keys.push_back(keysym);
    }
    keys.push_back(keysym_of(accelerator.key).value());
    return keys;
  }

  void hold(const std::vector<KeySym>& keys) {
    for (const KeySym keysym : keys) XTestFakeKeyEvent(keyboard(), keycode_of(keysym), True, 0);
    XSync(keyboard(), False);
  }

  void let_go(const std::vector<KeySym>& keys) {
    for (auto keysym = keys.rbegin(); keysym != keys.rend(); ++keysym) {
      XTestFakeKeyEvent(keyboard(), keycode_of(*keysym), False, 0);
    }
    XSync(keyboard(), False);
  }

  /// Types the accelerator once, through XTest, as a user would.
  void press(const Accelerator& accelerator) {
    hold(keys_of(accelerator));
    let_go(keys_of(accelerator));
  }

  /// Lets the sentinel's listener hear one press, after everything typed before.
  void press_sentinel_and_wait() {
    ASSERT_TRUE(service_->register_hotkey(kSentinel, sentinel_.listener()));
    press(kSentinel);
    ASSERT_EQ(sentinel_.take(2), kOnePress);
  }

  /// Grabs Control+Alt+F4 with the given lock states from the test's own connection, as another
  /// program would; the X error if there was one.
  std::optional<unsigned char> grab_elsewhere(const std::vector<unsigned int>& lock_states) {
    XErrorTrap trap(keyboard());
    for (const unsigned int locks : lock_states) {
      XGrabKey(keyboard(), keycode_of(XK_F4), ControlMask | Mod1Mask | locks,
               DefaultRootWindow(keyboard()), False, GrabModeAsync, GrabModeAsync);
    }
    return trap.sync();
  }

  std::optional<XServer> server_;
  /// The test's own connection: it types through XTest and plays the other program.
  DisplayHandle keyboard_;
  HotkeyLog log_;
  HotkeyLog sentinel_;
  /// Last, so that its thread stops before the logs go.
  std::unique_ptr<X11HotkeyService> service_;
};

TEST_F(X11HotkeyServiceTest, ReportsOnePressAndOneReleaseForEachCombination) {
  const Accelerator cases[] = {
      {kControl | kAlt, "F4"},  {kShift | kSuper, "A"}, {kAlt, "Space"},
      {kControl | kShift, "7"}, {kSuper, "ArrowUp"},    {0, "F12"},
  };
  for (const Accelerator& accelerator : cases) {
    SCOPED_TRACE(accelerator.key);
    ASSERT_TRUE(service_->register_hotkey(accelerator, log_.listener()));
    press(accelerator);
    EXPECT_EQ(log_.take(2), kOnePress);
    ASSERT_TRUE(service_->unregister_hotkey(accelerator));
  }
}

TEST_F(X11HotkeyServiceTest, IgnoresCapsLockAndNumLock) {
  ASSERT_NE(num_lock(), 0U) << "the keymap has no Num Lock";
  ASSERT_TRUE(service_->register_hotkey(kControlAltF4, log_.listener()));
  for (const unsigned int locks : {0U, unsigned{LockMask}, num_lock(), LockMask | num_lock()}) {
    SCOPED_TRACE(locks);
    XkbLockModifiers(keyboard(), XkbUseCoreKbd, LockMask | num_lock(), locks);
    XkbStateRec state{};
    XkbGetState(keyboard(), XkbUseCoreKbd, &state);
    ASSERT_EQ(state.locked_mods, locks);
    press(kControlAltF4);
    EXPECT_EQ(log_.take(2), kOnePress);
  }
}

TEST_F(X11HotkeyServiceTest, ReportsAHeldCombinationOnceDespiteAutoRepeat) {
  // The server repeats a held key after 20 ms, every 10 ms.
  ASSERT_TRUE(XkbSetAutoRepeatRate(keyboard(), XkbUseCoreKbd, 20, 10));
  ASSERT_TRUE(service_->register_hotkey(kControlAltF4, log_.listener()));
  hold(keys_of(kControlAltF4));
  // Long enough for many repeats; a shorter wait would only make the test weaker.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  let_go(keys_of(kControlAltF4));
  press_sentinel_and_wait();
  EXPECT_EQ(log_.rest(), kOnePress);
}

TEST_F(X11HotkeyServiceTest, RefusesACombinationItHoldsAlready) {
  ASSERT_TRUE(service_->register_hotkey(kControlAltF4, log_.listener()));
  EXPECT_EQ(error_of(service_->register_hotkey(kControlAltF4, sentinel_.listener())),
            "hotkey is already registered");
  press(kControlAltF4);
  EXPECT_EQ(log_.take(2), kOnePress);
  EXPECT_TRUE(sentinel_.rest().empty());
}

TEST_F(X11HotkeyServiceTest, RefusesACombinationAnotherProgramHolds) {
  // The other program holds the combination with Num Lock only, so the service gets the other
  // lock states before it is refused.
  ASSERT_EQ(grab_elsewhere({num_lock()}), std::nullopt);
  EXPECT_EQ(error_of(service_->register_hotkey(kControlAltF4, log_.listener())),
            "hotkey is taken by another program");
  EXPECT_EQ(grab_elsewhere({0, LockMask}), std::nullopt)
      << "the refused registration kept some of its grabs";
}

TEST_F(X11HotkeyServiceTest, UnregisteringFreesTheCombinationAndSilencesIt) {
  ASSERT_TRUE(service_->register_hotkey(kControlAltF4, log_.listener()));
  ASSERT_TRUE(service_->unregister_hotkey(kControlAltF4));
  press(kControlAltF4);
  press_sentinel_and_wait();
  EXPECT_TRUE(log_.rest().empty());
  EXPECT_EQ(grab_elsewhere({0, LockMask, num_lock(), LockMask | num_lock()}), std::nullopt);
  EXPECT_EQ(error_of(service_->unregister_hotkey(kControlAltF4)), "hotkey is not registered");
}

TEST_F(X11HotkeyServiceTest, ListenerMayUnregisterItsOwnHotkey) {
  std::expected<void, std::string> unregistered = std::unexpected("not called");
  ASSERT_TRUE(service_->register_hotkey(kControlAltF4, [&](HotkeyState state) {
    unregistered = service_->unregister_hotkey(kControlAltF4);
    log_.listener()(state);
  }));
  press(kControlAltF4);
  press_sentinel_and_wait();
  EXPECT_EQ(log_.rest(), std::vector{HotkeyState::pressed});
  EXPECT_TRUE(unregistered) << unregistered.error();
}

TEST_F(X11HotkeyServiceTest, RefusesKeysWithoutAGrab) {
  ASSERT_EQ(keycode_of(XK_F13), 0) << "the keymap has an F13 key";
  const std::pair<Accelerator, std::string> cases[] = {
      {{kControl, "Foo"}, "unknown key: Foo"},
      {{kControl, "a"}, "unknown key: a"},
      {{kControl, "F13"}, "no key F13 on this keyboard"},
  };
  for (const auto& [accelerator, error] : cases) {
    EXPECT_EQ(error_of(service_->register_hotkey(accelerator, log_.listener())), error);
    EXPECT_EQ(error_of(service_->unregister_hotkey(accelerator)), "hotkey is not registered");
  }
}

TEST_F(X11HotkeyServiceTest, FollowsChangesOfTheKeyboardMapping) {
  ASSERT_EQ(keycode_of(XK_F13), 0) << "the keymap has an F13 key";
  // Puts F13 on a key that had another symbol; the sentinel shows the service has heard of it.
  KeySym f13 = XK_F13;
  XChangeKeyboardMapping(keyboard(), keycode_of(XF86XK_Tools), 1, &f13, 1);
  XSync(keyboard(), False);
  press_sentinel_and_wait();
  ASSERT_TRUE(service_->register_hotkey({kControl, "F13"}, log_.listener()));
}

TEST(X11HotkeyServiceOpenTest, RefusesWhenThereIsNoDisplay) {
  EXPECT_EQ(error_of(X11HotkeyService::open(":65000")), "cannot open the X display \":65000\"");
  // An empty name stands for the DISPLAY variable; no other test of this program reads it.
  ::unsetenv("DISPLAY");
  EXPECT_EQ(error_of(X11HotkeyService::open("")), "no X display: DISPLAY is not set");
}

}  // namespace
}  // namespace corvane::platform::x11
