#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <variant>

namespace corvane::platform {

/// The keys a remote viewer may name, each valued as its Windows virtual-key code.
enum class NamedKey : std::uint8_t {
  backspace = 0x08,
  tab = 0x09,
  enter = 0x0D,
  shift = 0x10,
  control = 0x11,
  alt = 0x12,
  caps_lock = 0x14,
  escape = 0x1B,
  page_up = 0x21,
  page_down = 0x22,
  end = 0x23,
  home = 0x24,
  arrow_left = 0x25,
  arrow_up = 0x26,
  arrow_right = 0x27,
  arrow_down = 0x28,
  del = 0x2E,
  meta = 0x5B,
  f1 = 0x70,
  f2 = 0x71,
  f3 = 0x72,
  f4 = 0x73,
  f5 = 0x74,
  f6 = 0x75,
  f7 = 0x76,
  f8 = 0x77,
  f9 = 0x78,
  f10 = 0x79,
  f11 = 0x7A,
  f12 = 0x7B,
};

/// A key that types one character (a Unicode code point of U+0020 or above, no control
/// character), whichever physical key produces it.
struct CharacterKey {
  char32_t character = 0;

  friend bool operator==(const CharacterKey&, const CharacterKey&) = default;
};

/// One key of the keyboard as remote input knows it; equal values are the same key.
using Key = std::variant<NamedKey, CharacterKey>;

/// The mouse buttons remote input may press.
enum class MouseButton : std::uint8_t { left, middle, right };

/// The primary display's size in physical pixels; both are above 0.
struct DisplaySize {
  int width = 0;
  int height = 0;

  friend bool operator==(const DisplaySize&, const DisplaySize&) = default;
};

/// Synthetic input for the length of one command. Every operation fails with the facility's
/// text, for example when the system blocks the input. Closing the session (destroying it) lets
/// nothing go: keys and buttons pressed through it stay down until a release is sent for them.
class InputSession {
 public:
  virtual ~InputSession() = default;

  /// The size of the primary display.
  virtual std::expected<DisplaySize, std::string> display_size() = 0;
  /// Puts the pointer on pixel (x, y) of the primary display, within the size display_size()
  /// reports.
  virtual std::expected<void, std::string> move_to(int x, int y) = 0;
  /// Presses (`down`) or releases the button where the pointer is.
  virtual std::expected<void, std::string> press_button(MouseButton button, bool down) = 0;
  /// Turns the vertical wheel by `notches`, positive towards the user (the content scrolls down);
  /// 0 turns it by nothing.
  virtual std::expected<void, std::string> turn_wheel(int notches) = 0;
  /// Presses (`down`) or releases the key. A character that no key of the current layout
  /// produces is typed as text on the press, and its release may send nothing.
  virtual std::expected<void, std::string> press_key(const Key& key, bool down) = 0;
};

/// The desktop's input-synthesis facility; used on the command thread only.
class InputSynth {
 public:
  virtual ~InputSynth() = default;

  /// Opens a session for one command.
  virtual std::expected<std::unique_ptr<InputSession>, std::string> open_session() = 0;
};

}  // namespace corvane::platform
