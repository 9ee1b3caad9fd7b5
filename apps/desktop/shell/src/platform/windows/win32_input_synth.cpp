#include "platform/windows/win32_input_synth.hpp"

#include <windows.h>

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <variant>

#include "platform/windows/absolute_coordinate.hpp"
#include "platform/windows/windows_error.hpp"

namespace corvane::platform::windows {
namespace {

/// The last code point that UTF-16 writes as one unit; those above take a surrogate pair.
constexpr char32_t kLastSingleUnit = 0xFFFF;
/// The last code point of Unicode.
constexpr char32_t kLastCodePoint = 0x10FFFF;

/// The mouse flags that press and release one button.
struct ButtonFlags {
  DWORD down = 0;
  DWORD up = 0;
};

constexpr std::optional<ButtonFlags> button_flags(MouseButton button) {
  switch (button) {
    case MouseButton::left:
      return ButtonFlags{MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    case MouseButton::middle:
      return ButtonFlags{MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP};
    case MouseButton::right:
      return ButtonFlags{MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP};
  }
  return std::nullopt;
}

/// The keys that sit in the extended part of the keyboard (the arrows and the block above
/// them); without the flag Windows takes them for the numeric keypad's keys.
constexpr bool is_extended(NamedKey key) {
  switch (key) {
    case NamedKey::page_up:
    case NamedKey::page_down:
    case NamedKey::end:
    case NamedKey::home:
    case NamedKey::arrow_left:
    case NamedKey::arrow_up:
    case NamedKey::arrow_right:
    case NamedKey::arrow_down:
    case NamedKey::del:
      return true;
    default:
      return false;
  }
}

INPUT mouse_input(DWORD flags, LONG x = 0, LONG y = 0, DWORD data = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = x;
  input.mi.dy = y;
  input.mi.mouseData = data;
  input.mi.dwFlags = flags;
  return input;
}

INPUT key_input(WORD virtual_key, WORD scan, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtual_key;
  input.ki.wScan = scan;
  input.ki.dwFlags = flags;
  return input;
}

/// Whether the code point is a character; the surrogates only ever stand in pairs for one.
constexpr bool is_character(char32_t code_point) {
  return code_point <= kLastCodePoint && (code_point < 0xD800 || code_point > 0xDFFF);
}

/// Sends the inputs in one call, so that nothing comes between them.
std::expected<void, std::string> send(std::span<INPUT> inputs) {
  const auto count = static_cast<UINT>(inputs.size());
  // A refusal need not set an error of its own; an older one must not be reported for it.
  SetLastError(ERROR_SUCCESS);
  if (SendInput(count, inputs.data(), sizeof(INPUT)) != count) {
    return std::unexpected(last_error_text("SendInput"));
  }
  return {};
}

std::expected<void, std::string> send(INPUT input) { return send(std::span(&input, 1)); }

/// Types the character as Unicode text input: one UTF-16 unit, or a surrogate pair, pressed
/// or released (`release`: KEYEVENTF_KEYUP) together.
std::expected<void, std::string> type_text(char32_t character, DWORD release) {
  std::array<INPUT, 2> units{};
  std::size_t count = 0;
  const auto add = [&](char32_t unit) {
    units[count++] = key_input(0, static_cast<WORD>(unit), KEYEVENTF_UNICODE | release);
  };
  if (character > kLastSingleUnit) {
    const char32_t offset = character - (kLastSingleUnit + 1);
    add(0xD800 + (offset >> 10U));
    add(0xDC00 + (offset & 0x3FFU));
  } else {
    add(character);
  }
  return send(std::span(units.data(), count));
}

/// One session: the keyboard layout it opened with and the display size it last reported.
class Win32InputSession final : public InputSession {
 public:
  explicit Win32InputSession(HKL layout) : layout_(layout) {}

  std::expected<DisplaySize, std::string> display_size() override {
    const DisplaySize size{.width = GetSystemMetrics(SM_CXSCREEN),
                           .height = GetSystemMetrics(SM_CYSCREEN)};
    if (size.width <= 0 || size.height <= 0) {
      return std::unexpected("the primary display has no size");
    }
    size_ = size;
    return size;
  }

  std::expected<void, std::string> move_to(int x, int y) override {
    if (!size_) {
      if (auto size = display_size(); !size) {
        return std::unexpected(size.error());
      }
    }
    if (x < 0 || x >= size_->width || y < 0 || y >= size_->height) {
      return std::unexpected("the point is outside the primary display");
    }
    return send(mouse_input(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE,
                            absolute_coordinate(x, size_->width),
                            absolute_coordinate(y, size_->height)));
  }

  std::expected<void, std::string> press_button(MouseButton button, bool down) override {
    const auto flags = button_flags(button);
    if (!flags) {
      return std::unexpected("unknown button");
    }
    return send(mouse_input(down ? flags->down : flags->up));
  }

  std::expected<void, std::string> turn_wheel(int notches) override {
    // Positive wheel data turns away from the user, so the notches change sign.
    const auto data = -static_cast<long long>(notches) * WHEEL_DELTA;
    if (data < std::numeric_limits<LONG>::min() || data > std::numeric_limits<LONG>::max()) {
      return std::unexpected("the wheel turn is too large");
    }
    return send(mouse_input(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(data)));
  }

  std::expected<void, std::string> press_key(const Key& key, bool down) override {
    const DWORD release = down ? 0 : KEYEVENTF_KEYUP;
    if (const auto* named = std::get_if<NamedKey>(&key)) {
      const auto virtual_key = static_cast<WORD>(*named);
      return send(key_input(virtual_key, scan_code(virtual_key),
                            release | (is_extended(*named) ? KEYEVENTF_EXTENDEDKEY : 0)));
    }
    const char32_t character = std::get<CharacterKey>(key).character;
    if (!is_character(character)) {
      return std::unexpected("not a Unicode character");
    }
    if (const auto virtual_key = key_for(character)) {
      // By its place on the keyboard, as typing it there would; a key without a scan code in
      // the layout can only go by its virtual key. Windows ignores the virtual key of a
      // KEYEVENTF_SCANCODE input, Wine (8.0) ignores the flag and goes by the virtual key: the
      // input carries both.
      const WORD scan = scan_code(*virtual_key);
      return send(key_input(*virtual_key, scan, release | (scan != 0 ? KEYEVENTF_SCANCODE : 0)));
    }
    return type_text(character, release);
  }

 private:
  WORD scan_code(WORD virtual_key) const {
    return static_cast<WORD>(MapVirtualKeyExW(virtual_key, MAPVK_VK_TO_VSC, layout_));
  }

  /// The virtual key that produces `character` in the layout, if one does. The modifiers it
  /// needs are left out: the viewer sends its own Shift and the like as keys of their own.
  std::optional<WORD> key_for(char32_t character) const {
    if (character > kLastSingleUnit) {
      return std::nullopt;
    }
    const SHORT found = VkKeyScanExW(static_cast<WCHAR>(character), layout_);
    if (found == -1) {
      return std::nullopt;
    }
    return static_cast<WORD>(LOBYTE(found));
  }

  HKL layout_;
  std::optional<DisplaySize> size_;
};

}  // namespace

std::expected<std::unique_ptr<InputSession>, std::string> Win32InputSynth::open_session() {
  // The layout of whoever receives the keys; with no foreground window, thread 0 names the
  // calling thread.
  const DWORD thread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  return std::make_unique<Win32InputSession>(GetKeyboardLayout(thread));
}

}  // namespace corvane::platform::windows
