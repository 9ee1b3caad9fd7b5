#pragma once

#include <cstdint>
#include <vector>

#include "platform/input_synth.hpp"

namespace corvane::input {

/// The keys and mouse buttons remote input holds down, in the order they went down; each at
/// most once.
struct HeldInput {
  std::vector<platform::Key> keys;
  /// Button numbers as the viewer sends them: 0 left, 1 middle, 2 right.
  std::vector<std::uint8_t> buttons;

  /// Notes a key going down (now the last one held) or up.
  void note_key(const platform::Key& key, bool down);
  /// Notes a button going down (now the last one held) or up.
  void note_button(std::uint8_t button, bool down);
  /// Whether nothing is held.
  [[nodiscard]] bool empty() const { return keys.empty() && buttons.empty(); }
};

}  // namespace corvane::input
