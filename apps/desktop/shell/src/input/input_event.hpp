#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

namespace corvane::input {

/// The pointer at a fraction of the shared picture's width and height (0 left/top, 1 right/bottom).
struct MoveEvent {
  double x = 0;
  double y = 0;

  friend bool operator==(const MoveEvent&, const MoveEvent&) = default;
};

/// A mouse button pressed or released, numbered as the web platform numbers them.
struct ButtonEvent {
  std::uint8_t button = 0;
  bool down = false;

  friend bool operator==(const ButtonEvent&, const ButtonEvent&) = default;
};

/// A vertical wheel turn in notches; positive turns towards the user.
struct WheelEvent {
  std::int32_t delta = 0;

  friend bool operator==(const WheelEvent&, const WheelEvent&) = default;
};

/// A key pressed or released, named by the web platform's key value ("a", "Enter", "F4").
struct KeyEvent {
  std::string key;
  bool down = false;

  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

/// One input action of a remote viewer.
using InputEvent = std::variant<MoveEvent, ButtonEvent, WheelEvent, KeyEvent>;

/// Reads the JSON record {"type": "move" | "button" | "wheel" | "key", ...fields}; fields it does
/// not know are ignored. Integers may be written as integral floats (2.0), never as fractions.
std::expected<InputEvent, std::string> parse_input_event(const nlohmann::json& record);

}  // namespace corvane::input
