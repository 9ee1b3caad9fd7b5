#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace corvane::platform {

/// Modifier keys of an accelerator, as bit flags.
enum Modifier : std::uint8_t {
  kControl = 1U << 0U,
  kAlt = 1U << 1U,
  kShift = 1U << 2U,
  kSuper = 1U << 3U,
};

/// A system-wide key combination such as "Control+Alt+F4": modifiers plus one key.
struct Accelerator {
  std::uint8_t modifiers = 0;
  /// The key in its canonical spelling: "A".."Z", "0".."9", "F1".."F24" or a named key.
  std::string key;

  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

/// Reads "Modifier+...+Key" (names case-insensitive); refuses anything else with a short text.
/// At least one of Control, Alt or Super is required: a bare or merely shifted key would be
/// taken from every other program on the desktop.
std::expected<Accelerator, std::string> parse_accelerator(std::string_view text);

/// The canonical text of an accelerator, modifiers in the order Control, Alt, Shift, Super.
std::string to_text(const Accelerator& accelerator);

}  // namespace corvane::platform
