#pragma once

#include <X11/XKBlib.h>

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/input_synth.hpp"
#include "platform/linux/x11_display.hpp"

namespace corvane::platform::x11 {

/// Synthetic pointer and keyboard input through the XTEST extension of an X display.
///
/// The synth has a connection of its own, used on the command thread only, so it needs no
/// locking. Keys are looked up in the keyboard mapping as it is at the moment of the press, in the
/// keyboard's active group. A character that no key of that group produces is typed on a spare
/// keycode (one the mapping leaves without a symbol), bound to the character for the press; the
/// spares are given back, without symbols, when the synth goes. Should the X server go away, Xlib
/// ends the process, as it would the browser.
class X11InputSynth final : public InputSynth {
  struct Key {
    explicit Key() = default;
  };

 public:
  /// How many spare keycodes typing rotates through. A client reads the new mapping only when it
  /// handles the notice of the change, which may be after the next change; so a spare is bound
  /// anew only once the others have been used since.
  static constexpr std::size_t kSpareKeycodes = 8;

  /// Connects to the display (empty: the DISPLAY variable); fails when the server lacks the XTEST
  /// or the XKEYBOARD extension.
  static std::expected<std::unique_ptr<X11InputSynth>, std::string> open(
      const std::string& display_name);

  /// Takes an open connection whose server has both extensions; use open().
  X11InputSynth(Key key, DisplayHandle display);
  X11InputSynth(const X11InputSynth&) = delete;
  X11InputSynth& operator=(const X11InputSynth&) = delete;
  X11InputSynth(X11InputSynth&&) = delete;
  X11InputSynth& operator=(X11InputSynth&&) = delete;
  /// Takes the symbols off the spare keycodes it bound, unless someone else has rebound them.
  ~X11InputSynth() override;

  /// A session over the synth's connection; it must not outlive the synth.
  std::expected<std::unique_ptr<InputSession>, std::string> open_session() override;

 private:
  class Session;
  using Result = std::expected<void, std::string>;

  /// A spare keycode the synth has bound, and to what.
  struct Spare {
    KeyCode keycode = 0;
    KeySym keysym = 0;
  };

  std::expected<DisplaySize, std::string> display_size();
  Result move_to(int x, int y);
  Result press_button(MouseButton button, bool down);
  Result turn_wheel(int notches);
  Result press_key(const platform::Key& key, bool down);
  std::optional<KeyCode> layout_keycode(const XkbDescRec& map, int group, KeySym keysym) const;
  Result type_on_spare(const XkbDescRec& map, KeySym keysym);
  std::optional<Spare> take_spare(const XkbDescRec& map, KeySym keysym);
  void forget_rebound_spares(const XkbDescRec& map);
  bool is_spare(int keycode) const;
  Display* display() const { return display_.get(); }

  DisplayHandle display_;
  /// Least recently used first.
  std::vector<Spare> spares_;
};

}  // namespace corvane::platform::x11
