#include "platform/windows/win32_hotkey_service.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/windows_error.hpp"
#include "support/hotkey_log.hpp"

namespace corvane::platform::windows {
namespace {

using test_support::error_of;
using test_support::HotkeyLog;
using test_support::kOnePress;

const Accelerator kControlAltF4{kControl | kAlt, "F4"};
// Typed after the keys under test: once its events are in, theirs have been delivered too.
const Accelerator kSentinel{kControl | kAlt, "F5"};

/// A hotkey that a window of the test's own thread claims, as another program would.
class HotkeyHeldElsewhere final : private WindowMessageHandler {
 public:
  /// Opens the window and calls RegisterHotKey for it.
  HotkeyHeldElsewhere(UINT modifiers, UINT virtual_key) {
    auto window =
        open_window({.class_name = L"CorvaneTestHotkeyHolder", .parent = HWND_MESSAGE}, *this);
    if (!window) {
      error_ = window.error();
      return;
    }
    window_ = std::move(*window);
    if (RegisterHotKey(window_.get(), kId, modifiers, virtual_key) == 0) {
      error_ = last_error_text("RegisterHotKey");
    }
  }
  ~HotkeyHeldElsewhere() {
    if (error_.empty()) UnregisterHotKey(window_.get(), kId);
  }
  HotkeyHeldElsewhere(const HotkeyHeldElsewhere&) = delete;
  HotkeyHeldElsewhere& operator=(const HotkeyHeldElsewhere&) = delete;

  /// Empty when the window holds the hotkey; why not otherwise.
  const std::string& error() const { return error_; }

 private:
  static constexpr int kId = 1;

  std::optional<LRESULT> on_window_message(HWND /*window*/, UINT /*message*/, WPARAM /*wparam*/,
                                           LPARAM /*lparam*/) override {
    return std::nullopt;
  }

  std::string error_;
  UniqueWindow window_;
};

INPUT key_event(WORD key, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = flags;
  return input;
}

/// Types the keys as a keyboard would: each pressed in order, then released in reverse.
void type(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  for (const WORD key : keys) inputs.push_back(key_event(key, 0));
  for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
    inputs.push_back(key_event(*key, KEYEVENTF_KEYUP));
  }
  const auto count = static_cast<UINT>(inputs.size());
  ASSERT_EQ(SendInput(count, inputs.data(), sizeof(INPUT)), count) << GetLastError();
}

class Win32HotkeyServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto service = Win32HotkeyService::start();
    ASSERT_TRUE(service) << service.error();
    service_ = std::move(*service);
  }

  /// Lets the sentinel's listener hear one press, after everything typed before.
  void type_sentinel_and_wait() {
    ASSERT_EQ(error_of(service_->register_hotkey(kSentinel, sentinel_.listener())), "(no error)");
    type({VK_CONTROL, VK_MENU, VK_F5});
    ASSERT_EQ(sentinel_.take(2), kOnePress);
  }

  HotkeyLog log_;
  HotkeyLog sentinel_;
  /// Last, so that its thread stops before the logs go.
  std::unique_ptr<Win32HotkeyService> service_;
};

TEST_F(Win32HotkeyServiceTest, ReportsAPressAndItsReleaseOnTheServiceThread) {
  ASSERT_EQ(error_of(service_->register_hotkey(kControlAltF4, log_.listener())), "(no error)");
  type({VK_CONTROL, VK_MENU, VK_F4});
  EXPECT_EQ(log_.take(2), kOnePress);
  const auto threads = log_.threads();
  ASSERT_EQ(threads.size(), 2U);
  EXPECT_EQ(threads[0], threads[1]);
  EXPECT_NE(threads[0], std::this_thread::get_id());
}

TEST_F(Win32HotkeyServiceTest, RefusesACombinationItHoldsAlready) {
  ASSERT_EQ(error_of(service_->register_hotkey(kControlAltF4, log_.listener())), "(no error)");
  EXPECT_EQ(error_of(service_->register_hotkey(kControlAltF4, sentinel_.listener())),
            "hotkey is already registered");
  type({VK_CONTROL, VK_MENU, VK_F4});
  EXPECT_EQ(log_.take(2), kOnePress);
  EXPECT_TRUE(sentinel_.rest().empty());
}

TEST_F(Win32HotkeyServiceTest, RefusesACombinationHeldElsewhere) {
  const HotkeyHeldElsewhere other(MOD_CONTROL | MOD_ALT, VK_F4);
  ASSERT_EQ(other.error(), "");
  EXPECT_EQ(error_of(service_->register_hotkey(kControlAltF4, log_.listener())),
            "hotkey is taken by another program");
  // The refusal left nothing behind that would refuse the combination once it is free.
  EXPECT_EQ(error_of(service_->unregister_hotkey(kControlAltF4)), "hotkey is not registered");
}

TEST_F(Win32HotkeyServiceTest, UnregisteringFreesTheCombinationAndSilencesIt) {
  ASSERT_EQ(error_of(service_->register_hotkey(kControlAltF4, log_.listener())), "(no error)");
  ASSERT_TRUE(service_->unregister_hotkey(kControlAltF4));
  type({VK_CONTROL, VK_MENU, VK_F4});
  type_sentinel_and_wait();
  EXPECT_TRUE(log_.rest().empty());
  EXPECT_EQ(HotkeyHeldElsewhere(MOD_CONTROL | MOD_ALT, VK_F4).error(), "");
  EXPECT_EQ(error_of(service_->unregister_hotkey(kControlAltF4)), "hotkey is not registered");
}

TEST_F(Win32HotkeyServiceTest, ListenerMayUnregisterItsOwnHotkey) {
  std::expected<void, std::string> unregistered = std::unexpected("not called");
  ASSERT_TRUE(service_->register_hotkey(kControlAltF4, [&](HotkeyState state) {
    unregistered = service_->unregister_hotkey(kControlAltF4);
    log_.listener()(state);
  }));
  type({VK_CONTROL, VK_MENU, VK_F4});
  type_sentinel_and_wait();
  EXPECT_EQ(log_.rest(), std::vector{HotkeyState::pressed});
  EXPECT_TRUE(unregistered) << unregistered.error();
}

TEST_F(Win32HotkeyServiceTest, RefusesAKeyWindowsCannotName) {
  const Accelerator unnamed{kControl, "F25"};
  EXPECT_EQ(error_of(service_->register_hotkey(unnamed, log_.listener())), "unknown key: F25");
  EXPECT_EQ(error_of(service_->unregister_hotkey(unnamed)), "hotkey is not registered");
}

}  // namespace
}  // namespace corvane::platform::windows
