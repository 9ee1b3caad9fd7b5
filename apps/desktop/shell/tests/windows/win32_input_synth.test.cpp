#include "platform/windows/win32_input_synth.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <climits>
#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/windows/win32_window.hpp"
#include "support/hotkey_log.hpp"

namespace corvane::platform::windows {
namespace {

using test_support::error_of;

/// Long enough for a loaded machine; messages that must come end the wait at once.
constexpr std::chrono::seconds kDeadline{30};

/// The extended-key flag among the key bits of an Arrived.
constexpr unsigned kExtended = 0x100;

/// A message the test window received, as far as the tests compare it.
struct Arrived {
  UINT message = 0;
  WPARAM wparam = 0;
  /// Bits 16 to 24 of a key message's lParam: the scan code and the extended-key flag. 0 for
  /// other messages and for VK_PACKET, whose lParam carries a text unit instead.
  unsigned key_bits = 0;

  friend bool operator==(const Arrived&, const Arrived&) = default;
  friend void PrintTo(const Arrived& arrived, std::ostream* out) {
    *out << std::hex << "{message 0x" << arrived.message << ", wParam 0x" << arrived.wparam
         << ", key bits 0x" << arrived.key_bits << "}";
  }
};

Arrived key_down(WORD virtual_key, unsigned key_bits = 0) {
  return {WM_KEYDOWN, virtual_key, key_bits};
}
Arrived key_up(WORD virtual_key, unsigned key_bits = 0) {
  return {WM_KEYUP, virtual_key, key_bits};
}
Arrived typed(wchar_t unit) { return {WM_CHAR, unit, 0}; }

/// A visible top-level window of the test's own, in the foreground with the keyboard focus, that
/// records the key, character and mouse-button messages it receives.
class TestWindow final : private WindowMessageHandler {
 public:
  TestWindow() {
    auto window = open_window({.class_name = L"CorvaneTestInputTarget",
                               .title = L"Input target",
                               .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE},
                              *this);
    if (!window) {
      error_ = window.error();
      return;
    }
    window_ = std::move(*window);
    if (SetForegroundWindow(window_.get()) == 0) {
      error_ = "the test window did not come to the foreground";
    }
    SetFocus(window_.get());
  }

  /// Empty when the window is open in the foreground; why not otherwise.
  const std::string& error() const { return error_; }

  /// The centre of the client area, in screen pixels.
  POINT centre() const {
    RECT client{};
    GetClientRect(window_.get(), &client);
    POINT centre{.x = client.right / 2, .y = client.bottom / 2};
    ClientToScreen(window_.get(), &centre);
    return centre;
  }

  /// Dispatches messages until `count` of them have arrived or the deadline passes, then the
  /// ones already queued; returns and forgets every one that arrived.
  std::vector<Arrived> take(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (arrived_.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        break;
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
      dispatch_queued();
    }
    dispatch_queued();
    return std::exchange(arrived_, {});
  }

 private:
  void dispatch_queued() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
      // Turns key presses into WM_CHAR, as a program's message loop does.
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  std::optional<LRESULT> on_window_message(HWND /*window*/, UINT message, WPARAM wparam,
                                           LPARAM lparam) override {
    switch (message) {
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP: {
        const auto key_bits = static_cast<unsigned>(lparam >> 16) & 0x1FFU;
        arrived_.push_back({message, wparam, wparam == VK_PACKET ? 0 : key_bits});
        break;
      }
      case WM_CHAR:
      case WM_SYSCHAR:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_MBUTTONDOWN:
      case WM_MBUTTONUP:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_MOUSEWHEEL:
        arrived_.push_back({message, wparam, 0});
        break;
      default:
        break;
    }
    return std::nullopt;
  }

  std::string error_;
  std::vector<Arrived> arrived_;
  UniqueWindow window_;
};

/// The primary monitor's size as the monitor API reports it.
DisplaySize primary_monitor_size() {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  return {.width = info.rcMonitor.right - info.rcMonitor.left,
          .height = info.rcMonitor.bottom - info.rcMonitor.top};
}

/// "(x, y)".
std::string point_text(int x, int y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

/// The pixel the pointer is on, as point_text writes it.
std::string pointer_text() {
  POINT pointer{};
  GetCursorPos(&pointer);
  return point_text(pointer.x, pointer.y);
}

class Win32InputSynthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = synth_.open_session();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
  }

  Win32InputSynth synth_;
  std::unique_ptr<InputSession> session_;
};

/// A session opened while the test window is in the foreground, with the pointer on it.
class Win32InputSynthWindowTest : public Win32InputSynthTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(window_.error(), "");
    Win32InputSynthTest::SetUp();
    const POINT centre = window_.centre();
    ASSERT_EQ(error_of(session_->move_to(centre.x, centre.y)), "(no error)");
    // Forgets whatever the window heard while it opened.
    window_.take(0);
  }

  TestWindow window_;
};

TEST_F(Win32InputSynthTest, ThePointerLandsOnEveryColumnOfARowAndEveryRowOfAColumn) {
  const auto size = session_->display_size();
  ASSERT_TRUE(size) << size.error();
  ASSERT_EQ(*size, primary_monitor_size());

  // The last row and column: the far edges, where a scale one pixel short shows, are among
  // the targets.
  std::vector<std::string> missed;
  const auto land = [&](int x, int y) {
    const std::string target = point_text(x, y);
    if (const auto moved = session_->move_to(x, y); !moved) {
      missed.push_back(target + ": " + moved.error());
    } else if (const std::string landed = pointer_text(); landed != target) {
      missed.push_back(target + " landed on " + landed);
    }
  };
  for (int x = 0; x < size->width; ++x) land(x, size->height - 1);
  for (int y = 0; y < size->height; ++y) land(size->width - 1, y);
  EXPECT_EQ(missed, std::vector<std::string>{});
}

TEST_F(Win32InputSynthTest, MovesWithoutAnEarlierSizeQueryAndRefusesPointsOffTheDisplay) {
  const DisplaySize size = primary_monitor_size();
  const int x = size.width / 3;
  const int y = size.height / 3;
  ASSERT_EQ(error_of(session_->move_to(x, y)), "(no error)");
  ASSERT_EQ(pointer_text(), point_text(x, y));

  const struct {
    int x;
    int y;
  } off_display[] = {{-1, 0}, {0, -1}, {size.width, 0}, {0, size.height}, {INT_MIN, INT_MAX}};
  for (const auto& point : off_display) {
    EXPECT_EQ(error_of(session_->move_to(point.x, point.y)),
              "the point is outside the primary display")
        << point_text(point.x, point.y);
  }
  EXPECT_EQ(pointer_text(), point_text(x, y));
}

TEST_F(Win32InputSynthWindowTest, ButtonsPressAndReleaseWhereThePointerIs) {
  const struct {
    MouseButton button;
    std::vector<Arrived> arrives;
  } cases[] = {
      {MouseButton::left, {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}}},
      {MouseButton::middle, {{WM_MBUTTONDOWN, MK_MBUTTON}, {WM_MBUTTONUP, 0}}},
      {MouseButton::right, {{WM_RBUTTONDOWN, MK_RBUTTON}, {WM_RBUTTONUP, 0}}},
  };
  for (const auto& pressed : cases) {
    ASSERT_EQ(error_of(session_->press_button(pressed.button, true)), "(no error)");
    ASSERT_EQ(error_of(session_->press_button(pressed.button, false)), "(no error)");
    EXPECT_EQ(window_.take(pressed.arrives.size()), pressed.arrives)
        << "button " << static_cast<int>(pressed.button);
  }
}

TEST_F(Win32InputSynthWindowTest, TheWheelTurnsByWholeNotchesTowardsTheUserWhenPositive) {
  // Sends nothing: the next turn is the first to arrive.
  EXPECT_EQ(error_of(session_->turn_wheel(INT_MAX)), "the wheel turn is too large");
  for (const int notches : {2, -2, 10, -10, 0}) {
    ASSERT_EQ(error_of(session_->turn_wheel(notches)), "(no error)");
    const Arrived turned{WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA * notches)};
    EXPECT_EQ(window_.take(1), std::vector{turned}) << notches << " notches";
  }
}

struct KeyCase {
  std::string_view name;
  Key key;
  /// What a press and then a release deliver.
  std::vector<Arrived> arrives;
};

TEST_F(Win32InputSynthWindowTest, KeysArriveByTheirKeyOrAsTextAndNonCharactersAreRefused) {
  // The scan codes and virtual keys of the layout the lane's Wine gives every thread.
  ASSERT_EQ(LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0))), 0x0409U)
      << "the cases are those of the US English layout";
  const KeyCase cases[] = {
      {"Enter",
       NamedKey::enter,
       {key_down(VK_RETURN, 0x1C), typed(L'\r'), key_up(VK_RETURN, 0x1C)}},
      {"Escape",
       NamedKey::escape,
       {key_down(VK_ESCAPE, 0x01), typed(L'\x1B'), key_up(VK_ESCAPE, 0x01)}},
      {"F2", NamedKey::f2, {key_down(VK_F2, 0x3C), key_up(VK_F2, 0x3C)}},
      {"ArrowUp",
       NamedKey::arrow_up,
       {key_down(VK_UP, 0x48 | kExtended), key_up(VK_UP, 0x48 | kExtended)}},
      {"Delete",
       NamedKey::del,
       {key_down(VK_DELETE, 0x53 | kExtended), key_up(VK_DELETE, 0x53 | kExtended)}},
      {"a", CharacterKey{U'a'}, {key_down('A', 0x1E), typed(L'a'), key_up('A', 0x1E)}},
      // Shift is the viewer's to send: the key alone types the small letter.
      {"A", CharacterKey{U'A'}, {key_down('A', 0x1E), typed(L'a'), key_up('A', 0x1E)}},
      {"space",
       CharacterKey{U' '},
       {key_down(VK_SPACE, 0x39), typed(L' '), key_up(VK_SPACE, 0x39)}},
      {";", CharacterKey{U';'}, {key_down(VK_OEM_1, 0x27), typed(L';'), key_up(VK_OEM_1, 0x27)}},
      {"U+0416",
       CharacterKey{U'\u0416'},
       {key_down(VK_PACKET), typed(L'\u0416'), key_up(VK_PACKET)}},
      {"U+1F600",
       CharacterKey{U'\U0001F600'},
       {key_down(VK_PACKET), typed(0xD83D), key_down(VK_PACKET), typed(0xDE00), key_up(VK_PACKET),
        key_up(VK_PACKET)}},
  };
  // Code points that are no characters send nothing: the first case is the first to arrive.
  for (const char32_t code_point : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    EXPECT_EQ(error_of(session_->press_key(CharacterKey{code_point}, true)),
              "not a Unicode character")
        << std::hex << static_cast<unsigned>(code_point);
  }
  for (const auto& key_case : cases) {
    ASSERT_EQ(error_of(session_->press_key(key_case.key, true)), "(no error)") << key_case.name;
    ASSERT_EQ(error_of(session_->press_key(key_case.key, false)), "(no error)") << key_case.name;
    EXPECT_EQ(window_.take(key_case.arrives.size()), key_case.arrives) << key_case.name;
  }
}

}  // namespace
}  // namespace corvane::platform::windows
