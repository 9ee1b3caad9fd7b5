/*
 * Carries out one input event on an open session by visiting the event's variant with one overload
 * for each kind. Buttons and keys are checked first, then noted as held, then sent; moves and
 * wheel turns leave the held record alone.
 */
#include "input/inject.hpp"

#include "input/key_table.hpp"
#include "input/pointer_mapping.hpp"

namespace corvane::input {
namespace {

using Result = std::expected<void, std::string>;

constexpr std::uint8_t kLastButton = 2;

class Injection {
 public:
  Injection(platform::InputSession& session, HeldInput& held) : session_(session), held_(held) {}

  Result operator()(const MoveEvent& move) const {
    // The size is asked for on each move; if that fails, the pointer is not moved.
    const auto size = session_.display_size();
    if (!size) return std::unexpected(size.error());
    return session_.move_to(pixel_at(move.x, size->width), pixel_at(move.y, size->height));
  }

  Result operator()(const ButtonEvent& button) const {
    // The parser lets 0 to 255 through, so 3 and above are refused here, before `held_` changes.
    if (button.button > kLastButton) return std::unexpected("unknown button");
    held_.note_button(button.button, button.down);
    return session_.press_button(mouse_button(button.button), button.down);
  }

  Result operator()(const WheelEvent& wheel) const {
    return session_.turn_wheel(wheel_notches(wheel.delta));
  }

  Result operator()(const KeyEvent& key_event) const {
    const auto key = key_of(key_event.key);
    if (!key) return std::unexpected("unsupported key");
    held_.note_key(*key, key_event.down);
    return session_.press_key(*key, key_event.down);
  }

 private:
  platform::InputSession& session_;
  HeldInput& held_;
};

}  // namespace

Result inject(platform::InputSession& session, HeldInput& held, const InputEvent& event) {
  return std::visit(Injection(session, held), event);
}

// The cast checks nothing, so the number must be 0 to 2; the assertions keep the enum's values
// equal to those numbers.
platform::MouseButton mouse_button(std::uint8_t number) {
  static_assert(static_cast<std::uint8_t>(platform::MouseButton::left) == 0 &&
                static_cast<std::uint8_t>(platform::MouseButton::middle) == 1 &&
                static_cast<std::uint8_t>(platform::MouseButton::right) == kLastButton);
  return static_cast<platform::MouseButton>(number);
}

}  // namespace corvane::input
